// "Start Recovery" as the user meets it: the text in the combo box, chosen
// from the list or typed, decides which cards are recovered; every recovered
// card gets its own success box; anything else shows nothing.

#include <vector>

#include "quelbrin_test.h"

namespace {

// How the user puts the text into the combo box before pressing the button.
enum class Selection {
    AsStarted,   // leaves what the program chose at start
    ChooseEntry,  // picks entry `entry` from the list
    SetText,      // pastes `text` into the edit field in one go
    TypeText,     // types `text` into the edit field, character by character
};

struct PressCase {
    const char *name;
    std::vector<std::string> descriptions;  // the attached cards, in order
    Selection selection;
    int entry;
    std::string text;
    std::string recovered;  // the description whose cards are recovered
    int boxes;              // how many cards have it
};

std::ostream &operator<<(std::ostream &stream, const PressCase &pressCase)
{
    return stream << pressCase.name;
}

// Puts the case's text into the combo box and checks that the edit field
// shows it.
void Select(HWND combo, const PressCase &pressCase)
{
    switch (pressCase.selection) {
    case Selection::AsStarted:
        break;
    case Selection::ChooseEntry:
        ASSERT_EQ(Ask(combo, CB_SETCURSEL, static_cast<WPARAM>(pressCase.entry), 0),
                  pressCase.entry);
        break;
    case Selection::SetText: {
        const std::wstring text = Widen(pressCase.text);
        ASSERT_TRUE(Ask(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
        break;
    }
    case Selection::TypeText: {
        const HWND edit = ComboEdit(combo);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(Ask(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")));
        for (const wchar_t character : Widen(pressCase.text)) {
            bool answered = false;
            Ask(edit, WM_CHAR, character, 1, &answered);
            ASSERT_TRUE(answered);
        }
        break;
    }
    }
}

// Checks that the edit field shows what the user put there, or what the
// program chose at start.
void ExpectEditText(HWND combo, const PressCase &pressCase)
{
    const std::wstring text = WindowText(combo);
    switch (pressCase.selection) {
    case Selection::AsStarted:
        if (pressCase.descriptions.size() > 2) {
            EXPECT_EQ(text, Widen(pressCase.descriptions[2]));
        } else {
            EXPECT_TRUE(IsTextWithoutSelection(text)) << Narrow(text);
        }
        return;
    case Selection::ChooseEntry:
        EXPECT_EQ(text, Widen(pressCase.descriptions[static_cast<std::size_t>(pressCase.entry)]));
        return;
    case Selection::SetText:
    case Selection::TypeText:
        EXPECT_EQ(text, Widen(pressCase.text));
        return;
    }
}

// The device calls of one recovery, lightly: each recovered card is opened
// by its description, read and programmed, in that order; nothing else is
// opened.
void ExpectRecoveriesInCallLog(const std::string &log, const std::string &description, int times)
{
    const std::vector<std::string> calls = CallsOfLog(log);
    int opened = 0;
    int programmed = 0;
    int readsSinceOpen = 0;
    bool open = false;
    for (const std::string &call : calls) {
        if (CallName(call) == "FT_OpenEx") {
            EXPECT_EQ(CallField(call, "arg"), Quoted(description)) << call;
            EXPECT_FALSE(open) << "opened again before the card was programmed: " << call;
            open = true;
            readsSinceOpen = 0;
            ++opened;
        } else if (CallName(call) == "FT_ReadEE") {
            EXPECT_TRUE(open) << "read without an open card: " << call;
            ++readsSinceOpen;
        } else if (CallName(call) == "FT_EEPROM_Program") {
            EXPECT_TRUE(open) << "programmed without an open card: " << call;
            EXPECT_EQ(readsSinceOpen, 129) << "words read before programming";
            open = false;
            ++programmed;
        }
    }
    EXPECT_EQ(opened, times) << "cards opened";
    EXPECT_EQ(programmed, times) << "cards programmed";
}

}  // namespace

// A press of "Start Recovery" over the case's cards, with its text chosen.
class PressTest : public QuelbrinTest, public ::testing::WithParamInterface<PressCase> {
protected:
    void StartAndChoose()
    {
        const PressCase &pressCase = GetParam();
        ASSERT_NO_FATAL_FAILURE(StartWith(LibraryOf(pressCase.descriptions)));
        const HWND combo = Control(DEVICE_COMBO_ID);
        ASSERT_NO_FATAL_FAILURE(Select(combo, pressCase));
        ASSERT_NO_FATAL_FAILURE(ExpectEditText(combo, pressCase));
    }

    // Nothing more follows: by the time the About box opens, a further
    // success box would be showing.
    void ExpectNoFurtherBox(const char *failure)
    {
        const HWND about = OpenAboutBoxAsMarker();
        ASSERT_NE(about, nullptr) << "the program no longer takes commands";
        EXPECT_TRUE(DialogsCaptioned(run->ProcessId(), STATUS_CAPTION).empty()) << failure;
        CloseAboutBox(about);
    }
};

class RecoveryTest : public PressTest {};

TEST_P(RecoveryTest, RecoversEveryMatchingCardWithABoxEach)
{
    const PressCase &pressCase = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartAndChoose());
    EXPECT_FALSE(run->FileExists(DIAGNOSTICS_FILE));

    ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
    HWND previous = nullptr;
    for (int box = 0; box < pressCase.boxes; ++box) {
        SCOPED_TRACE("success box " + std::to_string(box + 1));
        const HWND status = WaitForDialog(*run, STATUS_CAPTION, previous);
        ASSERT_NE(status, nullptr) << "no success box appeared";
        ASSERT_EQ(DialogsCaptioned(run->ProcessId(), STATUS_CAPTION).size(), 1U)
            << "more than one success box at a time";
        ASSERT_NO_FATAL_FAILURE(CheckAndCloseStatusBox(status));
        previous = status;
    }

    ASSERT_NO_FATAL_FAILURE(ExpectNoFurtherBox("a success box too many"));
    EXPECT_TRUE(IsWindowEnabled(mainWindow));

    EXPECT_EQ(run->FileSize(DIAGNOSTICS_FILE), DIAGNOSTICS_FILE_SIZE);
    // Each card's file but the last is kept under the next number.
    for (int kept = 1; kept <= pressCase.boxes; ++kept) {
        const std::wstring name = L"kvt_diagnostics_data." + std::to_wstring(kept) + L".dat";
        EXPECT_EQ(run->FileSize(name), kept < pressCase.boxes ? DIAGNOSTICS_FILE_SIZE : -1)
            << Narrow(name);
    }
    Leave();
    ExpectRecoveriesInCallLog(run->CallLog(), pressCase.recovered, pressCase.boxes);
    // Recoveries print nothing: the output is the listing of the start.
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(LibraryOf(pressCase.descriptions)));
}

namespace {

const std::string FORTY_SIX = DescriptionOfLength(46);
// Longer than the edit field is wide, and than what reaches the recovery:
// its first 46 characters are FORTY_SIX.
const std::string SIXTY = DescriptionOfLength(60);

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Presses, RecoveryTest,
    ::testing::Values(
        PressCase{"ChosenEntry", {"Card A", MAKERS_DESCRIPTION, "Card C"}, Selection::ChooseEntry,
                  1, "", MAKERS_DESCRIPTION, 1},
        PressCase{"PastedText", {"Card A", "Card B", "Card C"}, Selection::SetText, 0, "Card A",
                  "Card A", 1},
        PressCase{"TypedText", {"Card A", "Card B", "Card C"}, Selection::TypeText, 0, "Card B",
                  "Card B", 1},
        PressCase{"ThirdCardAsStarted", {"Card A", "Card B", "Card C"}, Selection::AsStarted, 0, "",
                  "Card C", 1},
        PressCase{"FirstAndThirdAlike", {MAKERS_DESCRIPTION, "Card B", MAKERS_DESCRIPTION},
                  Selection::AsStarted, 0, "", MAKERS_DESCRIPTION, 2},
        PressCase{"DescriptionWithHighBytes", {"Card A", "Karte \x80\xA0\xC4\xE9\xFF"},
                  Selection::ChooseEntry, 1, "", "Karte \x80\xA0\xC4\xE9\xFF", 1},
        PressCase{"EmptyTextForAnEmptyDescription", {"Card A", "", "Card C"}, Selection::SetText,
                  0, "", "", 1},
        PressCase{"FortySixCharacters", {"Card A", FORTY_SIX}, Selection::ChooseEntry, 1, "",
                  FORTY_SIX, 1},
        PressCase{"TypedWholeDescription", {"Card A", MAKERS_DESCRIPTION}, Selection::TypeText, 0,
                  MAKERS_DESCRIPTION, MAKERS_DESCRIPTION, 1},
        PressCase{"TypedFortySixCharacters", {"Card A", FORTY_SIX}, Selection::TypeText, 0,
                  FORTY_SIX, FORTY_SIX, 1},
        PressCase{"TypedPastFortySixCharacters", {"Card A", FORTY_SIX}, Selection::TypeText, 0,
                  SIXTY, FORTY_SIX, 1}),
    CaseName());

// ---------------------------------------------------------------------------

class PressWithoutMatchTest : public PressTest {};

TEST_P(PressWithoutMatchTest, ShowsNothingAndTouchesNoCard)
{
    ASSERT_NO_FATAL_FAILURE(StartAndChoose());
    ASSERT_NO_FATAL_FAILURE(PressStartRecovery());
    ASSERT_NO_FATAL_FAILURE(ExpectNoFurtherBox("a success box appeared"));

    EXPECT_FALSE(run->FileExists(DIAGNOSTICS_FILE));
    Leave();
    const std::vector<std::string> calls = CallsOfLog(run->CallLog());
    EXPECT_TRUE(CallsNamed(calls, "FT_OpenEx").empty()) << "a card was opened";
    EXPECT_TRUE(CallsNamed(calls, "FT_EEPROM_Program").empty()) << "a card was programmed";
}

namespace {

const std::string FORTY_SEVEN = DescriptionOfLength(47);

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Presses, PressWithoutMatchTest,
    ::testing::Values(
        PressCase{"NoCard", {}, Selection::AsStarted, 0, "", "", 0},
        PressCase{"NothingChosenWithTwoCards", {"Card A", "Card B"}, Selection::AsStarted, 0, "",
                  "", 0},
        PressCase{"OtherLetterCase", {"Card A", MAKERS_DESCRIPTION}, Selection::SetText, 0,
                  "varnhelm usb 3 axis card kvt", "", 0},
        PressCase{"TrailingBlank", {"Card A", MAKERS_DESCRIPTION}, Selection::SetText, 0,
                  std::string(MAKERS_DESCRIPTION) + " ", "", 0},
        PressCase{"LeadingBlankTyped", {"Card A", "Card B"}, Selection::TypeText, 0, " Card B", "",
                  0},
        PressCase{"UnknownText", {"Card A", "Card B", "Card C"}, Selection::SetText, 0, "Card D",
                  "", 0},
        PressCase{"FortySevenCharactersChosen", {"Card A", FORTY_SEVEN}, Selection::ChooseEntry, 1,
                  "", "", 0}),
    CaseName());
