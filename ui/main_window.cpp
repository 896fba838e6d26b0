#include "main_window.h"

#include <cstdlib>

#include "about_box.h"
#include "app_state.h"
#include "device_enumeration.h"
#include "device_library.h"
#include "recovery_image.h"
#include "recovery_procedure.h"
#include "resource_ids.h"
#include "text_conversion.h"

namespace {

// The outer size, frame, caption and menu bar included.
const int MAIN_WINDOW_WIDTH = 300;
const int MAIN_WINDOW_HEIGHT = 220;

// Where a child control goes, in client-area pixels. Each is made visible,
// with no tab stop and no font of its own.
struct CHILD_CONTROL {
    int id;
    const wchar_t *className;
    DWORD style;
    int x;
    int y;
    int width;
    int height;
};

const CHILD_CONTROL PROMPT_LABEL = {IDC_PROMPT_LABEL, L"static", SS_LEFT, 40, 10, 200, 50};
const CHILD_CONTROL START_BUTTON = {IDC_START_RECOVERY, L"button", BS_PUSHBUTTON,
                                    40, 100, 120, 25};
// Unsorted, so the entries keep the library's order. The edit field scrolls,
// so a description typed in full is taken whole, however wide it is. The
// height is that of the dropped-down list, which covers the button and the
// version label.
const CHILD_CONTROL DEVICE_COMBO = {IDC_DEVICE_COMBO, L"COMBOBOX",
                                    CBS_DROPDOWN | CBS_AUTOHSCROLL, 40, 50, 240, 120};
const CHILD_CONTROL VERSION_LABEL = {IDC_VERSION_LABEL, L"static", SS_LEFT, 40, 130, 100, 50};

const wchar_t PROMPT_TEXT[] = L"Select the device you would like to recover.";
const wchar_t START_RECOVERY_TEXT[] = L"Start Recovery";
const wchar_t DEVICE_COMBO_TEXT[] = L"Found Devices";

// The third entry is selected at start, not the first: with three or more
// cards its text stands in the edit field.
const WPARAM START_SELECTION = 2;

void CreateChild(HWND parent, const CHILD_CONTROL &control, const wchar_t *text)
{
    // A control that cannot be made is simply missing; nothing looks for it.
    // cppcheck-suppress ignoredReturnValue
    CreateWindowExW(0, control.className, text, WS_CHILD | WS_VISIBLE | control.style,
                    control.x, control.y, control.width, control.height, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), nullptr,
                    nullptr);
}

void CreateVersionLabel(HWND parent)
{
    wchar_t *version = WidenDeviceText(versionText, sizeof versionText);
    CreateChild(parent, VERSION_LABEL, version != nullptr ? version : L"");
    FreeWideText(version);
}

// One entry per record, in list order; the control keeps its own copy.
void AddDeviceEntries(HWND combo)
{
    for (DWORD index = 0; index < AppState.deviceCount; ++index) {
        wchar_t *description =
            WidenDeviceText(AppState.deviceList[index].Description, DEVICE_DESCRIPTION_SIZE);
        // An empty entry keeps the later ones at their records' positions.
        SendMessageW(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(description != nullptr ? description : L""));
        FreeWideText(description);
    }
}

// The edit field's text: the chosen entry or what the user typed, cut to
// the capacity. Empty when the combo box is missing: the read is not
// documented to write a terminator then.
void StartRecovery(HWND window)
{
    wchar_t selection[SELECTION_TEXT_CAPACITY] = L"";
    GetDlgItemTextW(window, IDC_DEVICE_COMBO, selection, _countof(selection));
    RecoverDevicesByDescription(selection, window);
}

void ShowAboutBox(HWND window)
{
    DialogBoxParamW(AppState.appInstance, MAKEINTRESOURCEW(IDD_ABOUT_DIALOG), window,
                    AboutDlgProc, 0);
}

// Only the low word counts: 0 from the menu, 1 from an accelerator, or a
// control's notification code in the high word are all the same command.
LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_START_RECOVERY:
        StartRecovery(window);
        return 0;
    case IDM_HELP_ABOUT:
        ShowAboutBox(window);
        return 0;
    case IDM_FILE_EXIT:
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Nothing of our own to draw: the class background and the controls do it.
LRESULT OnPaint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
    return 0;
}

LRESULT OnDestroy()
{
    PostQuitMessage(0);
    return 0;
}

}  // namespace

bool InitMainWindow(HINSTANCE instance, int showCommand)
{
    AppState.appInstance = instance;
    // Created hidden; the class supplies the menu. With x CW_USEDEFAULT the
    // system places the window and ignores y.
    HWND window = CreateWindowExW(0, AppState.windowClassName, AppState.titleText,
                                  WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, MAIN_WINDOW_WIDTH,
                                  MAIN_WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return false;
    }

    EnumerateDevices();

    CreateChild(window, PROMPT_LABEL, PROMPT_TEXT);
    CreateChild(window, START_BUTTON, START_RECOVERY_TEXT);
    CreateChild(window, DEVICE_COMBO, DEVICE_COMBO_TEXT);
    CreateVersionLabel(window);

    HWND combo = GetDlgItem(window, IDC_DEVICE_COMBO);
    AddDeviceEntries(combo);
    SendMessageW(combo, CB_SETCURSEL, START_SELECTION, 0);
    UpdateWindow(combo);

    ShowWindow(window, showCommand);
    UpdateWindow(window);
    return true;
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        return OnCommand(window, message, wParam, lParam);
    case WM_PAINT:
        return OnPaint(window);
    case WM_DESTROY:
        return OnDestroy();
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
