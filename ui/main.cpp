// The entry point: loads the strings, registers the main window class, has
// the main window built, and runs the message loop until the quit message.
#include <windows.h>

#include <cstdlib>

#include "app_state.h"
#include "main_window.h"
#include "main_window_class.h"
#include "resource_ids.h"

namespace {

// Accelerators are translated for the window a message is addressed to: with
// a control focused, Alt+/ reaches that control and not the main window.
int RunMessageLoop(HACCEL accelerators)
{
    // GetMessageW fails only for a bad window or record, which this loop
    // never passes; an error would end the loop like the quit message, and
    // the program with 0 like every run: the record then holds no quit code.
    MSG message = {};
    BOOL got = FALSE;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return got == 0 ? static_cast<int>(message.wParam) : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    LoadStringW(instance, IDS_MAIN_TITLE, AppState.titleText, _countof(AppState.titleText));
    LoadStringW(instance, IDS_MAIN_CLASS, AppState.windowClassName,
                _countof(AppState.windowClassName));
    RegisterMainWindowClass(instance);
    if (!InitMainWindow(instance, showCommand)) {
        return 0;
    }
    HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDR_MAIN_ACCEL));
    return RunMessageLoop(accelerators);
}
