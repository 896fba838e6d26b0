#include "console_wait.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console_output.h"

namespace {

const wchar_t PROMPT[] = L"Press any key to close this window.";

bool IsConsoleHandle(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetConsoleMode(handle, &mode) != 0;
}

// Only kvtdiag is attached: no cmd started it, and nothing waits for it.
bool AloneInItsConsole()
{
    DWORD processes[2];
    return GetConsoleProcessList(processes, _countof(processes)) == 1;
}

// Shift, Ctrl and Alt alone are on their way to another key or window
// (Alt+Tab), not an answer.
bool IsModifier(WORD virtualKey)
{
    return virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU ||
           virtualKey == VK_LWIN || virtualKey == VK_RWIN || virtualKey == VK_CAPITAL ||
           virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL;
}

void WaitForAKey(HANDLE input)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (ReadConsoleInputW(input, &record, 1, &got) == 0 || got == 0) {
            return;
        }
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !IsModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

}  // namespace

bool InAConsoleOfItsOwn()
{
    return IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE)) &&
           IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE)) &&
           IsConsoleHandle(GetStdHandle(STD_ERROR_HANDLE)) && AloneInItsConsole();
}

void WaitForAKeyToClose()
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the reports scrolled past are no answer; those
    // after the prompt are.
    FlushConsoleInputBuffer(input);
    WriteWideText(stdout, PROMPT);
    WaitForAKey(input);
}
