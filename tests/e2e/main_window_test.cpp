// The main window as the program shows it at start: the window itself, its
// four controls, the entries of the device list and the listing that the
// program writes to its redirected standard output.

#include <vector>

#include "quelbrin_test.h"

namespace {

struct ExpectedControl {
    int id;
    const wchar_t *className;  // as created; the system may report other letter case
    const wchar_t *text;
    DWORD style;
    RECT place;  // left, top, right, bottom in the main window's client area
};

// In creation order. The combo box is given with the height it is made
// with, the one its list drops down to.
const ExpectedControl CONTROLS[] = {
    {PROMPT_LABEL_ID, L"static", L"Select the device you would like to recover.",
     WS_CHILD | WS_VISIBLE | SS_LEFT, {40, 10, 240, 60}},
    {START_RECOVERY_ID, L"button", L"Start Recovery", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
     {40, 100, 160, 125}},
    {DEVICE_COMBO_ID, L"COMBOBOX", L"Card 3",
     WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, {40, 50, 280, 170}},
    {VERSION_LABEL_ID, L"static", L"1.0.20.0504", WS_CHILD | WS_VISIBLE | SS_LEFT,
     {40, 130, 140, 180}},
};

// The cards behind CONTROLS: enough of them for the list to need all its
// height, and a third one whose description stands in the edit field.
const std::vector<std::string> TWELVE_CARDS = {"Card 1", "Card 2", "Card 3",  "Card 4",
                                               "Card 5", "Card 6", "Card 7",  "Card 8",
                                               "Card 9", "Card 10", "Card 11", "Card 12"};

bool SameRect(const RECT &a, const RECT &b)
{
    return EqualRect(&a, &b) != 0;
}

bool RunningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Where the drop-down combo box stands, with the height it was made with.
// Its window has the closed height; the control reports the dropped-down
// rectangle. Windows reports the whole dropped-down control; Wine reports the
// list's height alone, for a list that hangs from the closed box's lower
// border (which both share, one pixel).
RECT ComboPlace(HWND combo, HWND mainWindow)
{
    const RECT closed = RectInClientOf(combo, mainWindow);
    RECT dropped{};
    Ask(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    MapWindowPoints(HWND_DESKTOP, mainWindow, reinterpret_cast<POINT *>(&dropped), 2);
    LONG height = dropped.bottom - dropped.top;
    if (RunningUnderWine()) {
        height += closed.bottom - closed.top - 1;
    }
    return RECT{closed.left, closed.top, dropped.right, closed.top + height};
}

RECT PlaceOf(HWND control, HWND mainWindow)
{
    return HasClass(control, L"ComboBox") ? ComboPlace(control, mainWindow)
                                          : RectInClientOf(control, mainWindow);
}

void ExpectControlsInPlace(HWND mainWindow)
{
    const std::vector<HWND> children = ChildWindows(mainWindow);
    ASSERT_EQ(children.size(), _countof(CONTROLS));
    for (std::size_t index = 0; index < children.size(); ++index) {
        const RECT place = PlaceOf(children[index], mainWindow);
        EXPECT_TRUE(SameRect(place, CONTROLS[index].place))
            << "control " << index << " stands at " << RectText(place);
    }
}

}  // namespace

class MainWindowTest : public QuelbrinTest {};

TEST_F(MainWindowTest, IsTheTitledOverlappedWindowOfItsClassWithAMenu)
{
    StartOptions options;
    options.useScenario = false;  // the simulator's own card
    ASSERT_NO_FATAL_FAILURE(Start(options));

    EXPECT_EQ(WindowText(mainWindow), MAIN_TITLE);
    EXPECT_EQ(ClassNameOf(mainWindow), L"QUELBRIN");
    EXPECT_EQ(GetParent(mainWindow), nullptr);
    EXPECT_EQ(GetWindow(mainWindow, GW_OWNER), nullptr);

    RECT outer{};
    GetWindowRect(mainWindow, &outer);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 220);

    // The system gives every overlapped window WS_CLIPSIBLINGS, and a window
    // with a caption or sizing border WS_EX_WINDOWEDGE; the program asks for
    // neither, and for nothing else beyond the overlapped style.
    EXPECT_EQ(StyleOf(mainWindow) & ~static_cast<DWORD>(WS_CLIPSIBLINGS),
              static_cast<DWORD>(WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    EXPECT_EQ(ExtendedStyleOf(mainWindow) & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), 0U);
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    EXPECT_FALSE(IsIconic(mainWindow));
    EXPECT_FALSE(IsZoomed(mainWindow));

    EXPECT_NE(GetMenu(mainWindow), nullptr) << "the main window has no menu";

    // The window class: redrawn whole on a change of width or height, no
    // extra bytes.
    EXPECT_EQ(GetClassLongW(mainWindow, GCL_STYLE), static_cast<DWORD>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(GetClassLongW(mainWindow, GCL_CBCLSEXTRA), 0U);
    EXPECT_EQ(GetClassLongW(mainWindow, GCL_CBWNDEXTRA), 0U);

    Leave();
}

// A starter (a shortcut, a launcher) may place the first window through its
// start-up information, which moves only a window left to the system's
// placement.
TEST_F(MainWindowTest, StandsWhereItsStarterPlacedIt)
{
    const POINT asked = {157, 93};
    StartOptions options;
    options.useScenario = false;
    options.givePosition = true;
    options.position = asked;
    ASSERT_NO_FATAL_FAILURE(Start(options));

    RECT outer{};
    GetWindowRect(mainWindow, &outer);
    EXPECT_EQ(outer.left, asked.x) << RectText(outer);
    EXPECT_EQ(outer.top, asked.y) << RectText(outer);
    EXPECT_EQ(outer.right - outer.left, 300) << RectText(outer);
    EXPECT_EQ(outer.bottom - outer.top, 220) << RectText(outer);

    Leave();
}

TEST_F(MainWindowTest, HoldsItsFourControlsInCreationOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(LibraryOf(TWELVE_CARDS)));

    const std::vector<HWND> children = ChildWindows(mainWindow);
    ASSERT_EQ(children.size(), _countof(CONTROLS)) << "the main window has other children";
    for (std::size_t index = 0; index < children.size(); ++index) {
        const ExpectedControl &expected = CONTROLS[index];
        const HWND control = children[index];
        SCOPED_TRACE("control " + std::to_string(index) + " (id " + std::to_string(expected.id) +
                     ")");
        EXPECT_EQ(GetDlgCtrlID(control), expected.id);
        EXPECT_EQ(Control(expected.id), control);
        EXPECT_TRUE(HasClass(control, expected.className)) << Narrow(ClassNameOf(control));
        EXPECT_EQ(WindowText(control), expected.text);
        EXPECT_EQ(StyleOf(control), expected.style) << std::hex << "style 0x" << StyleOf(control);
        EXPECT_EQ(ExtendedStyleOf(control), 0U);
        EXPECT_EQ(Ask(control, WM_GETFONT, 0, 0), 0) << "a font was set on the control";
    }
    ExpectControlsInPlace(mainWindow);

    // Closed, the drop-down box is shorter than it was made; dropped down,
    // its list hangs below its edit field and covers the button and the top
    // of the version label.
    const HWND combo = Control(DEVICE_COMBO_ID);
    EXPECT_NE(ComboEdit(combo), nullptr) << "the combo box has no edit field";
    const RECT closed = RectInClientOf(combo, mainWindow);
    EXPECT_LT(closed.bottom - closed.top, 120) << RectText(closed);
    Ask(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const std::vector<HWND> lists = TopLevelWindows(run->ProcessId(), L"ComboLBox");
    ASSERT_EQ(lists.size(), 1U) << "the list did not drop down";
    const RECT list = RectInClientOf(lists.front(), mainWindow);
    Ask(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(list.left, closed.left) << RectText(list);
    EXPECT_EQ(list.right, closed.right) << RectText(list);
    EXPECT_EQ(list.top, closed.bottom) << RectText(list);
    RECT overlap{};
    EXPECT_TRUE(IntersectRect(&overlap, &list, &CONTROLS[1].place)) << RectText(list);
    EXPECT_TRUE(IntersectRect(&overlap, &list, &CONTROLS[3].place)) << RectText(list);
    EXPECT_LE(list.bottom, CONTROLS[2].place.bottom) << RectText(list);

    Leave();
}

TEST_F(MainWindowTest, ControlsStayInPlaceWhenTheWindowIsResized)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(LibraryOf(TWELVE_CARDS)));

    ASSERT_TRUE(SetWindowPos(mainWindow, nullptr, 0, 0, 520, 410,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    RECT outer{};
    ASSERT_EVENTUALLY((GetWindowRect(mainWindow, &outer), outer.right - outer.left == 520),
                      "the window was not resized");
    ASSERT_TRUE(RoundTrip(mainWindow));
    ExpectControlsInPlace(mainWindow);

    Leave();
}

// ---------------------------------------------------------------------------
// The device list: one entry per card in the library's order, the third one
// chosen at start, and the listing on standard output.

struct DeviceListCase {
    const char *name;
    SimulatedLibrary library;
    std::vector<std::wstring> entries;
    LRESULT selection;      // CB_ERR: none
    std::wstring editText;  // what stands in the edit field at start, when an entry is selected
};

std::ostream &operator<<(std::ostream &stream, const DeviceListCase &listCase)
{
    return stream << listCase.name;
}

class DeviceListTest : public QuelbrinTest, public ::testing::WithParamInterface<DeviceListCase> {};

TEST_P(DeviceListTest, OffersEveryCardAndChoosesTheThird)
{
    const DeviceListCase &listCase = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWith(listCase.library));
    const HWND combo = Control(DEVICE_COMBO_ID);
    ASSERT_NE(combo, nullptr);

    EXPECT_EQ(ComboEntries(combo), listCase.entries);
    EXPECT_EQ(ComboSelection(combo), listCase.selection);
    if (listCase.selection == CB_ERR) {
        EXPECT_TRUE(IsTextWithoutSelection(WindowText(combo))) << Narrow(WindowText(combo));
    } else {
        EXPECT_EQ(WindowText(combo), listCase.editText);
    }

    Leave();
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(listCase.library));
}

namespace {

SimulatedLibrary FailingListCreation()
{
    SimulatedLibrary library = LibraryOf({MAKERS_DESCRIPTION});
    library.createStatus = 4;
    return library;
}

SimulatedLibrary VariedNumbers()
{
    SimulatedLibrary library = LibraryOf({"Card A", "", "Card C"});
    library.cards[0] = SimulatedCard{0x0, 0x0, 0x10, 0xff, "", "Card A"};
    library.cards[2] = SimulatedCard{0x3, 0x1f, 0xffffffff, 0x1234, "S\xE9RIAL", "Card C"};
    return library;
}

const std::string FORTY_SIX = DescriptionOfLength(46);
const std::string SIXTY_THREE = DescriptionOfLength(63);  // the longest a record holds

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cards, DeviceListTest,
    ::testing::Values(
        DeviceListCase{"NoCard", LibraryOf({}), {}, CB_ERR, L""},
        DeviceListCase{"OneCard", LibraryOf({MAKERS_DESCRIPTION}), {L"Varnhelm USB 3 Axis Card KVT"},
                       CB_ERR, L""},
        DeviceListCase{"TwoCards", LibraryOf({"Card A", "Card B"}), {L"Card A", L"Card B"}, CB_ERR,
                       L""},
        DeviceListCase{"ThreeCards", LibraryOf({"Card A", "Card B", "Card C"}),
                       {L"Card A", L"Card B", L"Card C"}, 2, L"Card C"},
        DeviceListCase{"FourCardsTwiceTheSame", LibraryOf({"Card B", "Card A", "Card B", "Card A"}),
                       {L"Card B", L"Card A", L"Card B", L"Card A"}, 2, L"Card B"},
        DeviceListCase{"EmptyDescriptionAndVariedNumbers", VariedNumbers(),
                       {L"Card A", L"", L"Card C"}, 2, L"Card C"},
        DeviceListCase{"DescriptionWithHighBytes",
                       LibraryOf({"Card A", "Card B", "Karte \x80\xA0\xC4\xE9\xFF"}),
                       {L"Card A", L"Card B", L"Karte \u0080\u00A0\u00C4\u00E9\u00FF"}, 2,
                       L"Karte \u0080\u00A0\u00C4\u00E9\u00FF"},
        DeviceListCase{"LongDescriptionsWhole", LibraryOf({FORTY_SIX, SIXTY_THREE, SIXTY_THREE}),
                       {Widen(FORTY_SIX), Widen(SIXTY_THREE), Widen(SIXTY_THREE)}, 2,
                       Widen(SIXTY_THREE)},
        DeviceListCase{"ListCreationFails", FailingListCreation(), {}, CB_ERR, L""}),
    CaseName());

// ---------------------------------------------------------------------------
// How the program is started.

TEST_F(MainWindowTest, IgnoresCommandLineArguments)
{
    StartOptions options;
    options.library = LibraryOf({"Card A", "Card B", "Card C"});
    options.arguments = L"/help --device=\"Card A\" -x 7";
    ASSERT_NO_FATAL_FAILURE(Start(options));

    EXPECT_EQ(WindowText(mainWindow), MAIN_TITLE);
    EXPECT_EQ(ChildWindows(mainWindow).size(), _countof(CONTROLS));
    const HWND combo = Control(DEVICE_COMBO_ID);
    EXPECT_EQ(ComboEntries(combo), (std::vector<std::wstring>{L"Card A", L"Card B", L"Card C"}));
    EXPECT_EQ(WindowText(combo), L"Card C");

    Leave();
    EXPECT_EQ(run->StandardOutput(), ExpectedListing(options.library));
}

struct ShowCommandCase {
    const char *name;
    bool given;
    WORD command;
    bool minimised;
    bool maximised;
};

class ShowCommandTest : public QuelbrinTest,
                        public ::testing::WithParamInterface<ShowCommandCase> {};

TEST_P(ShowCommandTest, FirstShowsTheWindowAsItsStarterAsked)
{
    const ShowCommandCase &showCase = GetParam();
    StartOptions options;
    options.library = LibraryOf(TWELVE_CARDS);
    options.giveShowCommand = showCase.given;
    options.showCommand = showCase.command;
    ASSERT_NO_FATAL_FAILURE(Start(options));

    EXPECT_EQ(IsIconic(mainWindow) != 0, showCase.minimised);
    EXPECT_EQ(IsZoomed(mainWindow) != 0, showCase.maximised);
    ExpectControlsInPlace(mainWindow);

    Leave();
}

INSTANTIATE_TEST_SUITE_P(
    StartUpInformation, ShowCommandTest,
    ::testing::Values(ShowCommandCase{"NoneGiven", false, SW_SHOWNORMAL, false, false},
                      ShowCommandCase{"Minimised", true, SW_SHOWMINIMIZED, true, false},
                      ShowCommandCase{"Maximised", true, SW_SHOWMAXIMIZED, false, true}),
    CaseName());
