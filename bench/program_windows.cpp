#include "program_windows.h"

#include <algorithm>
#include <cwchar>

#include "bench_failure.h"
#include "performance_counter.h"
#include "test_text.h"
#include "time_limits.h"

Watch watch;

namespace {

// Wine reports the creation of another process's windows to an
// out-of-context hook, but not their showing; so the hook names the
// candidates and a poll of their visibility stamps the show. For a start-up
// the poll runs every SHOW_POLL_US and spins on the counter in between, so it
// asks the window server no more than it must. While a recovery runs it
// sleeps BOX_POLL_MS in between: each poll asks the server several things,
// and so does the library's log at every call, so a busy poll would slow the
// program's calls and not the floor's, which the driver only waits for.
const double SHOW_POLL_US = 200.0;
const DWORD BOX_POLL_MS = 10;

bool IsTopLevel(HWND window)
{
    return GetAncestor(window, GA_PARENT) == GetDesktopWindow();
}

bool HasClass(HWND window, const wchar_t *className)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, _countof(name));
    return std::wcscmp(name, className) == 0;
}

bool HasTitle(HWND window, const wchar_t *title)
{
    wchar_t text[64] = L"";
    GetWindowTextW(window, text, _countof(text));
    return std::wcscmp(text, title) == 0;
}

void CALLBACK OnObjectCreated(HWINEVENTHOOK, DWORD, HWND window, LONG objectId, LONG childId,
                              DWORD, DWORD)
{
    if (window == nullptr || objectId != OBJID_WINDOW || childId != CHILDID_SELF) {
        return;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == watch.processId && IsTopLevel(window) &&
        std::find(watch.hidden.begin(), watch.hidden.end(), window) == watch.hidden.end()) {
        watch.hidden.push_back(window);
    }
}

// Looks at the candidates once: the first shown window without an owner is
// the main window; a shown success box is noted, for the driver to close.
void PollWindows()
{
    const std::int64_t now = CounterNow();
    for (std::size_t i = 0; i < watch.hidden.size();) {
        HWND window = watch.hidden[i];
        if (!IsWindow(window)) {
            watch.hidden.erase(watch.hidden.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!IsWindowVisible(window)) {
            ++i;
            continue;
        }
        if (HasClass(window, L"#32770")) {
            if (HasTitle(window, L"Status")) {
                watch.successBox = window;
            }
        } else if (watch.mainWindow == nullptr && GetWindow(window, GW_OWNER) == nullptr) {
            watch.mainWindow = window;
            watch.mainShownAt = now;
        }
        watch.hidden.erase(watch.hidden.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace

void WatchNewWindows()
{
    if (SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnObjectCreated, 0, 0,
                        WINEVENT_OUTOFCONTEXT) == nullptr) {
        Fail("cannot set the WinEvent hook");
    }
}

void PumpUntil(HANDLE process, DWORD timeoutMs, Polling polling, const char *what,
               bool (*done)())
{
    const std::int64_t frequency = CounterFrequency();
    const std::int64_t pollTicks =
        static_cast<std::int64_t>(SHOW_POLL_US * 1e-6 * static_cast<double>(frequency));
    const std::int64_t deadline =
        CounterNow() + frequency * static_cast<std::int64_t>(timeoutMs) / 1000;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        PollWindows();
        if (done()) {
            return;
        }
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            Fail("the program ended while waiting for %s", what);
        }
        const std::int64_t pollStart = CounterNow();
        if (pollStart > deadline) {
            Fail("timed out waiting for %s", what);
        }
        if (polling == Polling::Sparing) {
            Sleep(BOX_POLL_MS);
            continue;
        }
        while (CounterNow() - pollStart < pollTicks) {
            YieldProcessor();
        }
    }
}

// The listing goes to a file, as when a developer redirects it, and the C
// runtime buffers it. (Sent to NUL, a character device, every line would be
// written at once, some milliseconds in all under Wine; started from
// Explorer, the program has no standard output at all.)
std::unique_ptr<TestProcess> StartProgram(const std::wstring &program, const std::wstring &folder,
                                          const std::vector<std::wstring> &settings,
                                          double &startupMs)
{
    ProcessStart start;
    start.program = program;
    start.folder = folder;
    start.environment = settings;
    start.outputFile = folder + L"\\listing.txt";
    start.giveShowCommand = true;
    start.showCommand = SW_SHOWNORMAL;

    watch = Watch();
    const std::int64_t startedAt = CounterNow();
    auto process = std::make_unique<TestProcess>(start);
    if (!process->Started()) {
        Fail("cannot start %s: %s", Narrow(program).c_str(), process->StartError().c_str());
    }
    watch.processId = process->Id();
    PumpUntil(process->Handle(), START_LIMIT_MS, Polling::Precise, "the main window",
              [] { return watch.mainWindow != nullptr; });
    startupMs = CounterToMs(watch.mainShownAt - startedAt);
    return process;
}

void CloseProgram(TestProcess &process)
{
    PostMessageW(watch.mainWindow, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    if (!process.WaitForExit(STEP_LIMIT_MS, &exitCode)) {
        Fail("the program did not end after WM_CLOSE");
    }
    if (exitCode != 0) {
        Fail("the program ended with exit code %lu", exitCode);
    }
}
