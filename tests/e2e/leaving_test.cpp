// Leaving the program, by the menu and by every way of closing its window:
// the process ends with exit code 0, and the listing it printed at start is
// all that its redirected standard output holds.

#include "keyboard_input.h"
#include "quelbrin_test.h"

namespace {

enum class Leaving {
    FileExitCommand,  // the menu item's command
    AltFThenX,        // the File menu by its mnemonic, then its Exit item
    CloseMessage,     // what the caption's close button ends in
    SystemMenuClose,
    AltF4,
};

struct LeavingCase {
    const char *name;
    Leaving way;
};

std::ostream &operator<<(std::ostream &stream, const LeavingCase &leavingCase)
{
    return stream << leavingCase.name;
}

SimulatedLibrary ThreeCards()
{
    SimulatedLibrary library;
    library.cards = {
        SimulatedCard{0x2, 0x9, 0x04036015, 0x21, "AB12CD34", MAKERS_DESCRIPTION},
        SimulatedCard{0x0, 0x8, 0x04036001, 0x1422, "FT4ZK9Q", "USB Serial Converter"},
        SimulatedCard{0x3, 0x9, 0x04036015, 0x10, "", MAKERS_DESCRIPTION},
    };
    return library;
}

}  // namespace

class LeavingTest : public QuelbrinTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingTest, EndsWithExitCodeZeroAndTheListingWritten)
{
    const SimulatedLibrary library = ThreeCards();
    ASSERT_NO_FATAL_FAILURE(StartWith(library));

    switch (GetParam().way) {
    case Leaving::FileExitCommand:
        PostCommand(EXIT_COMMAND);
        break;
    case Leaving::AltFThenX:
        ASSERT_NO_FATAL_FAILURE(ReadyForKeys());
        ASSERT_TRUE(PressChord({VK_MENU}, 'F'));
        ASSERT_TRUE(TapKey('X'));
        break;
    case Leaving::CloseMessage:
        ASSERT_TRUE(PostMessageW(mainWindow, WM_CLOSE, 0, 0));
        break;
    case Leaving::SystemMenuClose:
        ASSERT_TRUE(PostMessageW(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0));
        break;
    case Leaving::AltF4:
        ASSERT_NO_FATAL_FAILURE(ReadyForKeys());
        ASSERT_TRUE(PressChord({VK_MENU}, VK_F4));
        break;
    }

    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    EXPECT_FALSE(IsWindow(mainWindow));
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(library));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTest,
    ::testing::Values(LeavingCase{"FileExitCommand", Leaving::FileExitCommand},
                      LeavingCase{"AltFThenX", Leaving::AltFThenX},
                      LeavingCase{"CloseMessage", Leaving::CloseMessage},
                      LeavingCase{"SystemMenuClose", Leaving::SystemMenuClose},
                      LeavingCase{"AltF4", Leaving::AltF4}),
    CaseName());
