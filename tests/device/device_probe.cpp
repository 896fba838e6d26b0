// Runs the program's device code in a process of its own, as the window
// would, for the device tests:
//   device_probe [by-full-path NAME] [wait-for FILE] enumerate
//   device_probe [by-full-path NAME] [wait-for FILE] recover xTEXT [xTEXT ...]
// where TEXT is the selection text as hex UTF-16 units, four digits each
// ("x" alone is the empty text). Each text is one press of the button.
// NAME, when given, has the library loaded the way of systems without the
// safe search flags, under that file name. With FILE, the probe waits after
// the listing until FILE exists, so that a test can change the working
// folder once the probe is in it.
// Every success box is noted in the simulator's call log, in order with the
// device calls, and closed as soon as it shows. The final state goes to
// standard error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app_state.h"
#include "device_enumeration.h"
#include "device_library.h"
#include "recovery_procedure.h"
#include "time_limits.h"

namespace {

HWND ownerWindow;
HHOOK boxHook;

std::string EscapeText(const wchar_t *text)
{
    std::string escaped;
    for (; *text != L'\0'; ++text) {
        const unsigned unit = static_cast<unsigned>(*text);
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
            escaped += static_cast<char>(unit);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04x", unit);
            escaped += code;
        }
    }
    return escaped;
}

void AppendToCallLog(const std::string &line)
{
    wchar_t logPath[MAX_PATH];
    if (GetEnvironmentVariableW(L"FTSIM_LOG", logPath, _countof(logPath)) == 0) {
        return;
    }
    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = "0 0 " + line + "\n";
    DWORD written = 0;
    WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(log);
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM textPointer)
{
    wchar_t className[32];
    GetClassNameW(child, className, _countof(className));
    if (_wcsicmp(className, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
        auto *text = reinterpret_cast<std::wstring *>(textPointer);
        std::wstring childText(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        GetWindowTextW(child, &childText[0], static_cast<int>(childText.size()));
        childText.resize(childText.size() - 1);
        *text = childText;
        return FALSE;
    }
    return TRUE;
}

LRESULT CALLBACK WatchForBoxes(int code, WPARAM wParam, LPARAM lParam)
{
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16];
    if (code == HCBT_ACTIVATE && GetClassNameW(box, className, _countof(className)) > 0 &&
        std::wcscmp(className, L"#32770") == 0) {
        wchar_t caption[64];
        GetWindowTextW(box, caption, _countof(caption));
        std::wstring text;
        EnumChildWindows(box, FindBoxText, reinterpret_cast<LPARAM>(&text));
        const char *owner = GetWindow(box, GW_OWNER) == ownerWindow ? "main" : "other";
        AppendToCallLog(std::string("MessageBox owner=") + owner + " caption=\"" +
                        EscapeText(caption) + "\" text=\"" + EscapeText(text.c_str()) + "\"");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

bool DecodeText(const wchar_t *argument, std::wstring &text)
{
    if (argument[0] != L'x' || (std::wcslen(argument) - 1) % 4 != 0) {
        return false;
    }
    for (const wchar_t *digits = argument + 1; *digits != L'\0'; digits += 4) {
        wchar_t unit[5] = {digits[0], digits[1], digits[2], digits[3], L'\0'};
        text += static_cast<wchar_t>(std::wcstoul(unit, nullptr, 16));
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    int command = 1;
    if (argc > 2 && std::wcscmp(argv[1], L"by-full-path") == 0) {
        LoadDeviceLibraryByFullPath(argv[2]);
        command = 3;
    }
    const wchar_t *signal = nullptr;
    if (argc > command + 1 && std::wcscmp(argv[command], L"wait-for") == 0) {
        signal = argv[command + 1];
        command += 2;
    }
    if (argc <= command) {
        std::fprintf(stderr, "usage: device_probe [by-full-path NAME] [wait-for FILE] "
                             "enumerate | recover xTEXT...\n");
        return 2;
    }
    EnumerateDevices();
    std::fflush(stdout);
    if (signal != nullptr &&
        !WaitUntil([&] { return GetFileAttributesW(signal) != INVALID_FILE_ATTRIBUTES; })) {
        std::fprintf(stderr, "the signal to go on never came\n");
        return 2;
    }

    if (std::wcscmp(argv[command], L"recover") == 0) {
        ownerWindow = CreateWindowExW(0, L"STATIC", L"probe owner", WS_OVERLAPPED, 0, 0, 100,
                                      100, nullptr, nullptr, nullptr, nullptr);
        boxHook = SetWindowsHookExW(WH_CBT, WatchForBoxes, nullptr, GetCurrentThreadId());
        for (int i = command + 1; i < argc; ++i) {
            std::wstring text;
            if (!DecodeText(argv[i], text)) {
                std::fprintf(stderr, "bad text argument %d\n", i);
                return 2;
            }
            RecoverDevicesByDescription(text.c_str(), ownerWindow);
        }
    } else if (std::wcscmp(argv[command], L"enumerate") != 0) {
        std::fprintf(stderr, "unknown command\n");
        return 2;
    }
    std::fprintf(stderr, "deviceCount=%lu lastStatus=%lu\n",
                 static_cast<unsigned long>(AppState.deviceCount),
                 static_cast<unsigned long>(AppState.lastStatus));
    return 0;
}
