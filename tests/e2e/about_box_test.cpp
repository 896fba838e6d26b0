// The About box: opened from the menu and by the keyboard accelerators,
// placed at the top left of the main window's client area, modal, with the
// focus on OK, and closed by every usual way.

#include <vector>

#include "keyboard_input.h"
#include "quelbrin_test.h"

namespace {

// The US layout's slash key; with Shift it types the question mark.
const WORD SLASH_KEY = VK_OEM_2;

enum class Opening {
    HelpAboutCommand,  // the menu item's command
    AltSlash,
    AltQuestionMark,
    AltHThenA,  // the Help menu by its mnemonic, then its About item
};

enum class Closing {
    OkButton,
    EnterKey,
    EscapeKey,
    CloseCommand,  // the caption's close button or the system menu's Close
    AltF4,
};

template <typename Way>
struct WayCase {
    const char *name;
    Way way;
};

template <typename Way>
std::ostream &operator<<(std::ostream &stream, const WayCase<Way> &wayCase)
{
    return stream << wayCase.name;
}

}  // namespace

class AboutBoxTest : public QuelbrinTest {
protected:
    void StartWithTheMakersCard()
    {
        StartWith(LibraryOf({MAKERS_DESCRIPTION}));
    }

    void Open(Opening way)
    {
        switch (way) {
        case Opening::HelpAboutCommand:
            PostCommand(ABOUT_COMMAND);
            return;
        case Opening::AltSlash:
            ASSERT_NO_FATAL_FAILURE(ReadyForKeys());
            ASSERT_TRUE(PressChord({VK_MENU}, SLASH_KEY));
            return;
        case Opening::AltQuestionMark:
            ASSERT_NO_FATAL_FAILURE(ReadyForKeys());
            ASSERT_TRUE(PressChord({VK_MENU, VK_SHIFT}, SLASH_KEY));
            return;
        case Opening::AltHThenA:
            ASSERT_NO_FATAL_FAILURE(ReadyForKeys());
            ASSERT_TRUE(PressChord({VK_MENU}, 'H'));
            ASSERT_TRUE(TapKey('A'));
            return;
        }
    }

    void Close(HWND about, Closing way)
    {
        switch (way) {
        case Closing::OkButton:
            ASSERT_TRUE(PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0));
            return;
        case Closing::EnterKey:
            ASSERT_TRUE(BringToForeground(about));
            ASSERT_TRUE(TapKey(VK_RETURN));
            return;
        case Closing::EscapeKey:
            ASSERT_TRUE(BringToForeground(about));
            ASSERT_TRUE(TapKey(VK_ESCAPE));
            return;
        case Closing::CloseCommand:
            ASSERT_TRUE(PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0));
            return;
        case Closing::AltF4:
            ASSERT_TRUE(BringToForeground(about));
            ASSERT_TRUE(PressChord({VK_MENU}, VK_F4));
            return;
        }
    }

    // Everything a user sees of the box, and the main window beside it.
    void ExpectAboutBox(HWND about)
    {
        EXPECT_TRUE(HasClass(about, L"#32770"));
        EXPECT_EQ(WindowText(about), ABOUT_CAPTION);
        EXPECT_EQ(GetWindow(about, GW_OWNER), mainWindow) << "not owned by the main window";
        EXPECT_EVENTUALLY(!IsWindowEnabled(mainWindow),
                          "the main window takes input beside the box");
        EXPECT_TRUE(IsWindow(about)) << "the box closed by itself";

        const POINT origin = ClientOriginOnScreen(about);
        const POINT mainOrigin = ClientOriginOnScreen(mainWindow);
        EXPECT_EQ(origin.x, mainOrigin.x) << "the box's client area is not the main window's";
        EXPECT_EQ(origin.y, mainOrigin.y) << "the box's client area is not the main window's";

        // Icon, version, copyright line, OK, in this order.
        const std::vector<HWND> children = ChildWindows(about);
        ASSERT_EQ(children.size(), 4U);
        EXPECT_TRUE(HasClass(children[0], L"Static"));
        EXPECT_EQ(StyleOf(children[0]) & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
        EXPECT_NE(Ask(children[0], STM_GETICON, 0, 0), 0) << "the box shows no icon";
        EXPECT_TRUE(HasClass(children[1], L"Static"));
        EXPECT_EQ(WindowText(children[1]), L"Quelbrin, Version 1.0");
        EXPECT_TRUE(HasClass(children[2], L"Static"));
        EXPECT_NE(WindowText(children[2]).find(L"Varnhelm"), std::wstring::npos)
            << "the copyright line does not name the maker: " << Narrow(WindowText(children[2]));

        const HWND ok = children[3];
        EXPECT_TRUE(HasClass(ok, L"Button"));
        EXPECT_EQ(WindowText(ok), L"OK");
        EXPECT_EQ(GetDlgCtrlID(ok), IDOK);
        EXPECT_EQ(StyleOf(ok) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON))
            << "OK is not drawn as the default button";
        EXPECT_EQ(Ask(about, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        EXPECT_EVENTUALLY(FocusOfThread(run->ThreadId()) == ok, "the focus is not on OK");
    }

    void ExpectClosed(HWND about)
    {
        EXPECT_TRUE(WaitForWindowGone(about)) << "the About box is still open";
        EXPECT_EVENTUALLY(IsWindowEnabled(mainWindow) != FALSE, "the main window stays disabled");
        EXPECT_TRUE(DialogsCaptioned(run->ProcessId(), ABOUT_CAPTION).empty());
    }
};

// ---------------------------------------------------------------------------

class AboutBoxOpeningTest : public AboutBoxTest,
                            public ::testing::WithParamInterface<WayCase<Opening>> {};

TEST_P(AboutBoxOpeningTest, OpensTheBoxAfreshEachTime)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheMakersCard());
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_NO_FATAL_FAILURE(Open(GetParam().way));
        const HWND about = WaitForDialog(*run, ABOUT_CAPTION);
        ASSERT_NE(about, nullptr) << "the About box did not open";
        ExpectAboutBox(about);
        ASSERT_NO_FATAL_FAILURE(Close(about, Closing::OkButton));
        ExpectClosed(about);
    }
    Leave();
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxOpeningTest,
                         ::testing::Values(
                             WayCase<Opening>{"HelpAboutCommand", Opening::HelpAboutCommand},
                             WayCase<Opening>{"AltSlash", Opening::AltSlash},
                             WayCase<Opening>{"AltQuestionMark", Opening::AltQuestionMark},
                             WayCase<Opening>{"AltHThenA", Opening::AltHThenA}),
                         CaseName());

class AboutBoxClosingTest : public AboutBoxTest,
                            public ::testing::WithParamInterface<WayCase<Closing>> {};

TEST_P(AboutBoxClosingTest, ClosesTheBoxAndFreesTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheMakersCard());
    ASSERT_NO_FATAL_FAILURE(Open(Opening::HelpAboutCommand));
    const HWND about = WaitForDialog(*run, ABOUT_CAPTION);
    ASSERT_NE(about, nullptr) << "the About box did not open";
    ASSERT_EVENTUALLY(FocusOfThread(run->ThreadId()) == GetDlgItem(about, IDOK),
                      "the focus is not on OK");

    ASSERT_NO_FATAL_FAILURE(Close(about, GetParam().way));
    ExpectClosed(about);
    // The program goes on as before: the box closed, not the program.
    EXPECT_TRUE(run->IsRunning());
    EXPECT_TRUE(IsWindow(mainWindow));
    Leave();
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxClosingTest,
                         ::testing::Values(WayCase<Closing>{"OkButton", Closing::OkButton},
                                           WayCase<Closing>{"EnterKey", Closing::EnterKey},
                                           WayCase<Closing>{"EscapeKey", Closing::EscapeKey},
                                           WayCase<Closing>{"CloseCommand", Closing::CloseCommand},
                                           WayCase<Closing>{"AltF4", Closing::AltF4}),
                         CaseName());

// ---------------------------------------------------------------------------
// With the keyboard focus on a control, the accelerator's command goes to
// that control, which does nothing with it.

TEST_F(AboutBoxTest, AltSlashOnTheFocusedButtonOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheMakersCard());
    const HWND combo = Control(DEVICE_COMBO_ID);
    const HWND button = Control(START_RECOVERY_ID);

    // A click on the button gives it the focus; with a text that names no
    // card the click recovers nothing.
    ASSERT_TRUE(Ask(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"No such card")));
    ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
    ASSERT_EVENTUALLY(FocusOfThread(run->ThreadId()) == button, "the button did not take the focus");
    ASSERT_TRUE(BringToForeground(mainWindow));
    ASSERT_EQ(FocusOfThread(run->ThreadId()), button);

    // Now the card's description, then Alt+/ and Alt+?, then Space, which
    // clicks the focused button. Key presses are taken in order, so when the
    // success box appears the accelerators have had their turn; an About box
    // they had opened would have taken the Space itself and the success box
    // would never come.
    const std::wstring description = Widen(MAKERS_DESCRIPTION);
    ASSERT_TRUE(Ask(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(description.c_str())));
    ASSERT_TRUE(PressChord({VK_MENU}, SLASH_KEY));
    ASSERT_TRUE(PressChord({VK_MENU, VK_SHIFT}, SLASH_KEY));
    ASSERT_TRUE(TapKey(VK_SPACE));

    const HWND status = WaitForDialog(*run, STATUS_CAPTION);
    ASSERT_NE(status, nullptr) << "Space did not reach the button";
    EXPECT_TRUE(DialogsCaptioned(run->ProcessId(), ABOUT_CAPTION).empty())
        << "the accelerator opened the About box";
    ASSERT_NO_FATAL_FAILURE(CheckAndCloseStatusBox(status));
    Leave();
}
