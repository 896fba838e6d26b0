// Works the running quelbrin.exe for scripts/run, one step per call, through
// window messages only, the way a user's clicks would arrive:
//
//     demo_driver DESKTOP STEP
//
// DESKTOP is the Wine virtual desktop the program runs on. After its step
// the driver waits until the program shows the expected window, then prints
// the screen rectangle around the program's visible windows as WxH+X+Y (an
// ImageMagick crop geometry). It fails loudly when that does not happen.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "resource_ids.h"
#include "time_limits.h"

namespace {

// The class name and captions the program uses (quelbrin.rc and the success
// message of the recovery).
const wchar_t MAIN_WINDOW_CLASS[] = L"QUELBRIN";
const wchar_t DIALOG_CLASS[] = L"#32770";
const wchar_t ABOUT_CAPTION[] = L"About Quelbrin";
const wchar_t STATUS_CAPTION[] = L"Status";

// Lets the program finish painting before the script takes its picture.
const DWORD SETTLE_MS = 700;
const int FRAME_MARGIN = 12;

HWND MainWindow()
{
    return FindWindowW(MAIN_WINDOW_CLASS, nullptr);
}

bool DialogShown(const wchar_t *caption)
{
    HWND dialog = FindWindowW(DIALOG_CLASS, caption);
    return dialog != nullptr && IsWindowVisible(dialog);
}

bool ListDropped()
{
    return SendMessageW(GetDlgItem(MainWindow(), IDC_DEVICE_COMBO), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

template <typename Condition>
bool WaitFor(Condition condition, const wchar_t *what)
{
    if (WaitUntil(condition)) {
        Sleep(SETTLE_MS);
        return true;
    }
    std::fwprintf(stderr, L"demo_driver: gave up waiting for %ls\n", what);
    return false;
}

// Posted, not sent: a command that opens a modal box returns only when the
// box is closed.
void PostCommand(HWND window, WORD command)
{
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool OpenList()
{
    HWND combo = GetDlgItem(MainWindow(), IDC_DEVICE_COMBO);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Highlight the first card, as the pointer resting on it would.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return WaitFor(ListDropped, L"the open device list");
}

bool PickFirstCard()
{
    HWND combo = GetDlgItem(MainWindow(), IDC_DEVICE_COMBO);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    return WaitFor([] { return !ListDropped(); }, L"the device list to close");
}

bool OpenAbout()
{
    PostCommand(MainWindow(), IDM_HELP_ABOUT);
    return WaitFor([] { return DialogShown(ABOUT_CAPTION); }, L"the About box");
}

bool CloseAbout()
{
    PostMessageW(GetDlgItem(FindWindowW(DIALOG_CLASS, ABOUT_CAPTION), IDOK), BM_CLICK, 0, 0);
    return WaitFor([] { return !DialogShown(ABOUT_CAPTION); }, L"the About box to close");
}

bool StartRecovery()
{
    PostMessageW(GetDlgItem(MainWindow(), IDC_START_RECOVERY), BM_CLICK, 0, 0);
    return WaitFor([] { return DialogShown(STATUS_CAPTION); }, L"the success message");
}

bool CloseStatus()
{
    PostCommand(FindWindowW(DIALOG_CLASS, STATUS_CAPTION), IDOK);
    return WaitFor([] { return !DialogShown(STATUS_CAPTION); },
                   L"the success message to close");
}

bool Exit()
{
    PostCommand(MainWindow(), IDM_FILE_EXIT);
    return WaitFor([] { return MainWindow() == nullptr; }, L"the program to end");
}

bool Wait()
{
    return WaitFor([] { return MainWindow() != nullptr && IsWindowVisible(MainWindow()); },
                   L"the main window");
}

struct STEP {
    const wchar_t *name;
    bool (*run)();
};

const STEP STEPS[] = {
    {L"wait", Wait},
    {L"open-list", OpenList},
    {L"pick-card", PickFirstCard},
    {L"open-about", OpenAbout},
    {L"close-about", CloseAbout},
    {L"start-recovery", StartRecovery},
    {L"close-status", CloseStatus},
    {L"exit", Exit},
};

struct PROGRAM_FRAME {
    DWORD processId;
    RECT bounds;
    bool any;
};

BOOL CALLBACK AddProgramWindow(HWND window, LPARAM context)
{
    PROGRAM_FRAME &frame = *reinterpret_cast<PROGRAM_FRAME *>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    RECT rect;
    if (processId == frame.processId && IsWindowVisible(window) && GetWindowRect(window, &rect)) {
        if (frame.any) {
            UnionRect(&frame.bounds, &frame.bounds, &rect);
        } else {
            frame.bounds = rect;
            frame.any = true;
        }
    }
    return TRUE;
}

// Every visible top-level window of the program: the main window, an open
// list, the About box or a message box.
void PrintProgramFrame()
{
    PROGRAM_FRAME frame = {};
    HWND main = MainWindow();
    if (main == nullptr) {
        return;
    }
    GetWindowThreadProcessId(main, &frame.processId);
    EnumWindows(AddProgramWindow, reinterpret_cast<LPARAM>(&frame));
    RECT screen;
    GetWindowRect(GetDesktopWindow(), &screen);
    InflateRect(&frame.bounds, FRAME_MARGIN, FRAME_MARGIN);
    IntersectRect(&frame.bounds, &frame.bounds, &screen);
    std::printf("%ldx%ld+%ld+%ld\n", frame.bounds.right - frame.bounds.left,
                frame.bounds.bottom - frame.bounds.top, frame.bounds.left, frame.bounds.top);
}

// The first step may come before Wine has made the desktop.
bool EnterDesktop(const wchar_t *name)
{
    HDESK desktop = nullptr;
    WaitUntil([&] { return (desktop = OpenDesktopW(name, 0, FALSE, GENERIC_ALL)) != nullptr; });
    return desktop != nullptr && SetThreadDesktop(desktop) != FALSE;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: demo_driver DESKTOP STEP\n");
        return EXIT_FAILURE;
    }
    if (!EnterDesktop(argv[1])) {
        std::fwprintf(stderr, L"demo_driver: cannot enter the desktop %ls\n", argv[1]);
        return EXIT_FAILURE;
    }
    for (const STEP &step : STEPS) {
        if (std::wcscmp(argv[2], step.name) == 0) {
            if (!step.run()) {
                return EXIT_FAILURE;
            }
            PrintProgramFrame();
            return EXIT_SUCCESS;
        }
    }
    std::fwprintf(stderr, L"demo_driver: no step named %ls\n", argv[2]);
    return EXIT_FAILURE;
}
