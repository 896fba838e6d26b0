#include "window_reading.h"

#include <cwchar>

namespace {

struct WindowSearch {
    DWORD processId;
    const wchar_t *className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevelWindow(HWND window, LPARAM searchAddress)
{
    WindowSearch &search = *reinterpret_cast<WindowSearch *>(searchAddress);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window) &&
        HasClass(window, search.className)) {
        search.found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> AllDialogs(DWORD processId, const wchar_t *caption, bool visibleOnly)
{
    std::vector<HWND> dialogs;
    for (HWND window = GetTopWindow(nullptr); window != nullptr;
         window = GetWindow(window, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && HasClass(window, L"#32770") &&
            (!visibleOnly || IsWindowVisible(window)) && WindowText(window) == caption) {
            dialogs.push_back(window);
        }
    }
    return dialogs;
}

}  // namespace

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool *answered)
{
    DWORD_PTR result = 0;
    const LRESULT ok = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG,
                                           ANSWER_LIMIT_MS, &result);
    if (answered != nullptr) {
        *answered = ok != 0;
    }
    return static_cast<LRESULT>(result);
}

bool RoundTrip(HWND window)
{
    bool answered = false;
    Ask(window, WM_NULL, 0, 0, &answered);
    return answered;
}

std::wstring WindowText(HWND window)
{
    bool answered = false;
    const LRESULT length = Ask(window, WM_GETTEXTLENGTH, 0, 0, &answered);
    if (!answered) {
        return L"<no answer>";
    }
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = Ask(window, WM_GETTEXT, buffer.size(),
                               reinterpret_cast<LPARAM>(buffer.data()), &answered);
    if (!answered) {
        return L"<no answer>";
    }
    return std::wstring(buffer.data(), static_cast<std::size_t>(copied));
}

std::wstring ClassNameOf(HWND window)
{
    wchar_t name[256];
    const int length = GetClassNameW(window, name, _countof(name));
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool HasClass(HWND window, const wchar_t *className)
{
    return _wcsicmp(ClassNameOf(window).c_str(), className) == 0;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

DWORD ExtendedStyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
}

std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t *className)
{
    WindowSearch search{processId, className, {}};
    EnumWindows(CollectTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> DialogsCaptioned(DWORD processId, const wchar_t *caption)
{
    return AllDialogs(processId, caption, false);
}

HWND WaitForMainWindow(const ProgramRun &run)
{
    HWND mainWindow = nullptr;
    WaitUntil([&] {
        const std::vector<HWND> windows = TopLevelWindows(run.ProcessId(), L"QUELBRIN");
        if (!windows.empty()) {
            mainWindow = windows.front();
        }
        // Shown, and answering: the program has reached its message loop.
        // The first run in a new Wine prefix can take a while to get there.
        const bool ready =
            mainWindow != nullptr && IsWindowVisible(mainWindow) && RoundTrip(mainWindow);
        return ready || !run.IsRunning();
    }, START_LIMIT_MS);
    return mainWindow;
}

HWND WaitForDialog(const ProgramRun &run, const wchar_t *caption, HWND other)
{
    HWND dialog = nullptr;
    WaitUntil([&] {
        for (HWND candidate : AllDialogs(run.ProcessId(), caption, true)) {
            if (candidate != other) {
                dialog = candidate;
            }
        }
        return dialog != nullptr || !run.IsRunning();
    });
    return dialog;
}

bool WaitForWindowGone(HWND window)
{
    return WaitUntil([&] { return !IsWindow(window); });
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

std::vector<HWND> VisibleChildrenOfClass(HWND parent, const wchar_t *className)
{
    std::vector<HWND> matching;
    for (HWND child : ChildWindows(parent)) {
        if (IsWindowVisible(child) && HasClass(child, className)) {
            matching.push_back(child);
        }
    }
    return matching;
}

RECT RectInClientOf(HWND window, HWND reference)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

POINT ClientOriginOnScreen(HWND window)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

HWND FocusOfThread(DWORD threadId)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

bool BringToForeground(HWND window)
{
    return WaitUntil([&] {
        if (GetForegroundWindow() == window) {
            return true;
        }
        SetForegroundWindow(window);
        return GetForegroundWindow() == window;
    });
}

std::vector<std::wstring> ComboEntries(HWND combo)
{
    std::vector<std::wstring> entries;
    const LRESULT count = Ask(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT length = Ask(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
        if (length < 0) {
            entries.push_back(L"<no entry>");
            continue;
        }
        std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
        const LRESULT copied = Ask(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(buffer.data()));
        entries.emplace_back(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
    }
    return entries;
}

LRESULT ComboSelection(HWND combo)
{
    return Ask(combo, CB_GETCURSEL, 0, 0);
}

HWND ComboEdit(HWND combo)
{
    return FindWindowExW(combo, nullptr, L"Edit", nullptr);
}

std::string RectText(const RECT &rect)
{
    return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
           std::to_string(rect.right - rect.left) + ", " + std::to_string(rect.bottom - rect.top) +
           "}";
}
