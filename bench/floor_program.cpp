// The floor of the start-up benchmark: the least a program doing Quelbrin's
// job must do before its window is up. It loads the device library the same
// way, makes the two list calls, registers a class, creates and shows one
// window, and runs the message loop so that it can be closed.
//
// Built with FLOOR_WITH_WINDOW_CONTENTS (the floor_window target) it also
// gives the window what Quelbrin's must have: the class icons, cursor,
// background and menu from Quelbrin's own resources, the four controls and
// the list filled with the cards' descriptions. The program is judged
// against that floor; the difference between the two floors is what the
// platform charges for those contents.
#include <windows.h>

#include <cstdlib>

#include "device_library.h"
#ifdef FLOOR_WITH_WINDOW_CONTENTS
#include "recovery_image.h"
#include "resource_ids.h"
#include "text_conversion.h"
#endif

namespace {

const wchar_t FLOOR_CLASS_NAME[] = L"QuelbrinBenchFloor";

struct DEVICE_RECORDS {
    DWORD count;
    FT_DEVICE_LIST_INFO_NODE *records;
};

DEVICE_RECORDS ListDevices()
{
    DEVICE_RECORDS devices = {0, nullptr};
    HMODULE library = LoadLibraryExW(L"ftd2xx.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr) {
        return devices;
    }
    auto createList =
        FindEntry<CreateDeviceInfoListProc>(library, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    auto getList = FindEntry<GetDeviceInfoListProc>(library, FT_GET_DEVICE_INFO_LIST_EXPORT);
    DWORD count = 0;
    if (createList == nullptr || getList == nullptr || createList(&count) != FT_OK || count == 0) {
        return devices;
    }
    // Kept until the process ends, like the program's list.
    auto *records = static_cast<FT_DEVICE_LIST_INFO_NODE *>(
        std::calloc(count, sizeof(FT_DEVICE_LIST_INFO_NODE)));
    if (records != nullptr && getList(records, &count) == FT_OK) {
        devices = {count, records};
    }
    return devices;
}

LRESULT CALLBACK FloorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

#ifdef FLOOR_WITH_WINDOW_CONTENTS
// The four controls, and the list with one entry a card and the third one
// selected.
void AddWindowContents(HWND window, const DEVICE_RECORDS &devices)
{
    wchar_t *version = WidenDeviceText(versionText, sizeof versionText);
    const struct {
        const wchar_t *className;
        const wchar_t *text;
        DWORD style;
        int x, y, width, height;
    } controls[] = {
        {L"static", L"Select the device you would like to recover.", SS_LEFT, 40, 10, 200, 50},
        {L"button", L"Start Recovery", BS_PUSHBUTTON, 40, 100, 120, 25},
        {L"COMBOBOX", L"Found Devices", CBS_DROPDOWN | CBS_AUTOHSCROLL, 40, 50, 240, 120},
        {L"static", version != nullptr ? version : L"", SS_LEFT, 40, 130, 100, 50},
    };
    HWND made[_countof(controls)] = {};
    for (std::size_t i = 0; i < _countof(controls); ++i) {
        made[i] = CreateWindowExW(0, controls[i].className, controls[i].text,
                                  WS_CHILD | WS_VISIBLE | controls[i].style, controls[i].x,
                                  controls[i].y, controls[i].width, controls[i].height, window,
                                  nullptr, nullptr, nullptr);
    }
    FreeWideText(version);
    HWND combo = made[2];  // third in creation order, as in the program
    for (DWORD i = 0; i < devices.count; ++i) {
        const FT_DEVICE_LIST_INFO_NODE &record = devices.records[i];
        wchar_t *description = WidenDeviceText(record.Description, sizeof record.Description);
        if (description != nullptr) {
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
            FreeWideText(description);
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    UpdateWindow(combo);
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    [[maybe_unused]] const DEVICE_RECORDS devices = ListDevices();

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FloorWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = FLOOR_CLASS_NAME;
#ifdef FLOOR_WITH_WINDOW_CONTENTS
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAIN_LARGE));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAIN_SMALL));
#endif
    RegisterClassExW(&windowClass);

    HWND window = CreateWindowExW(0, FLOOR_CLASS_NAME, L"Floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  0, 300, 220, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
#ifdef FLOOR_WITH_WINDOW_CONTENTS
    AddWindowContents(window, devices);
#endif
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
