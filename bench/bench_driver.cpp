// Drives the benchmarks from the outside, as a user would: starts a program
// as the tests do (tests/support/test_process.h) and watches its windows
// appear (see PollWindows), stamped with the performance counter the
// simulated library uses too.
//
//   bench_driver startup RUNS PROGRAM FLOOR FLOOR_WINDOW RUN_FOLDER
//       start-up time to the main window and peak memory, PROGRAM against
//       FLOOR and FLOOR_WINDOW (see floor_program.cpp), RUNS times each, in
//       turn.
//   bench_driver recovery PROGRAM RUN_FOLDER CARDS...
//       one press of "Start Recovery" over CARDS matching simulated cards,
//       timed from the library's call log; beside it the floor, this
//       program's "calls" mode making the same calls back to back.
//   bench_driver calls CARDS
//       the floor's calls, on the ftd2xx.dll in the working folder.
//
// Results go to standard output as tab-separated rows: measure, value,
// target, verdict; bench/run lays them out. Anything unexpected ends the
// run with a message on standard error and exit code 1.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "call_log_lines.h"
#include "device_library.h"
#include "diagnostics_dump.h"
#include "resource_ids.h"
#include "scenario_builder.h"
#include "test_files.h"
#include "test_process.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

// About what a full-speed USB link gives: a frame for every call, and the
// EEPROM's own time for programming.
const double CALL_LATENCY_MS = 1.0;
const double PROGRAM_LATENCY_MS = 50.0;

const double STARTUP_TARGET = 1.10;
const double CARD_TARGET = 1.02;

template <typename... Args>
[[noreturn]] void Fail(const char *format, Args... args)
{
    const std::string message = "bench_driver: FAILED: " + Format(format, args...) + "\n";
    // Nothing is left to tell if standard error fails too.
    (void)std::fputs(message.c_str(), stderr);
    std::exit(1);
}

std::int64_t CounterFrequency()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

std::int64_t CounterNow()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

double CounterToMs(std::int64_t ticks)
{
    static const double frequency = static_cast<double>(CounterFrequency());
    return static_cast<double>(ticks) * 1000.0 / frequency;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void Row(const std::string &measure, const std::string &value, const std::string &target,
         const std::string &verdict)
{
    std::printf("%s\t%s\t%s\t%s\n", measure.c_str(), value.c_str(), target.c_str(),
                verdict.c_str());
}

const char *Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// ---- watching the windows of one process ----

// Wine reports the creation of another process's windows to an
// out-of-context hook, but not their showing; so the hook names the
// candidates and a poll of their visibility, every POLL_US, stamps the show.
// The poll spins on the counter in between, so it asks the window server no
// more than it must.
const double POLL_US = 200.0;

struct Watch {
    DWORD processId;
    std::vector<HWND> hidden;  // top-level windows of the process, not yet shown
    HWND mainWindow;
    std::int64_t mainShownAt;
    unsigned boxesClosed;
};

Watch watch;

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
// the main window; a shown success box is closed at once, as its OK button
// would.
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
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                ++watch.boxesClosed;
            }
        } else if (watch.mainWindow == nullptr && GetWindow(window, GW_OWNER) == nullptr) {
            watch.mainWindow = window;
            watch.mainShownAt = now;
        }
        watch.hidden.erase(watch.hidden.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Delivers the hook's events and polls the windows until `done` says so.
template <typename Done>
void PumpUntil(HANDLE process, DWORD timeoutMs, const char *what, Done done)
{
    const std::int64_t frequency = CounterFrequency();
    const std::int64_t pollTicks =
        static_cast<std::int64_t>(POLL_US * 1e-6 * static_cast<double>(frequency));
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
        while (CounterNow() - pollStart < pollTicks) {
            YieldProcessor();
        }
    }
}

// Starts `program` in `folder` with the simulator settings and returns once
// its main window is shown, with the time that took. The listing goes to a
// file, as when a developer redirects it, and the C runtime buffers it.
// (Sent to NUL, a character device, every line would be written at once,
// some milliseconds in all under Wine; started from Explorer, the program
// has no standard output at all.)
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
    PumpUntil(process->Handle(), START_LIMIT_MS, "the main window",
              [] { return watch.mainWindow != nullptr; });
    startupMs = CounterToMs(watch.mainShownAt - startedAt);
    return process;
}

// Ends the program as its window's close box would and checks its exit code.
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

// ---- start-up ----

struct Sample {
    std::vector<double> startupMs;
    std::vector<double> peakWorkingSetKiB;
    std::vector<double> peakPagefileKiB;
};

void MeasureStartup(const std::wstring &program, const std::wstring &folder, Sample &sample)
{
    double startupMs = 0.0;
    // The built-in single card, and no call log: all three pay the same.
    std::unique_ptr<TestProcess> process = StartProgram(program, folder, {}, startupMs);
    // Memory once the program has settled into its message loop.
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process->Handle(), &memory, sizeof memory)) {
        Fail("GetProcessMemoryInfo failed (error %lu)", GetLastError());
    }
    // Wine takes about two seconds to end a GUI process in the orderly way;
    // the start-up runs do not measure the end, so they cut it short.
    process->End();
    sample.startupMs.push_back(startupMs);
    sample.peakWorkingSetKiB.push_back(static_cast<double>(memory.PeakWorkingSetSize) / 1024.0);
    sample.peakPagefileKiB.push_back(static_cast<double>(memory.PeakPagefileUsage) / 1024.0);
}

void StartupBenchmark(int runs, const std::wstring &program, const std::wstring &floor,
                      const std::wstring &floorWindow, const std::wstring &folder)
{
    const std::wstring *const programs[] = {&program, &floor, &floorWindow};
    Sample samples[_countof(programs)];
    Sample warmUp;
    for (const std::wstring *each : programs) {
        MeasureStartup(*each, folder, warmUp);
    }
    for (int round = 0; round < runs; ++round) {
        // Forwards, then backwards, so a drift of the machine weighs on all
        // alike.
        for (std::size_t i = 0; i < _countof(programs); ++i) {
            const std::size_t which = round % 2 == 0 ? i : _countof(programs) - 1 - i;
            MeasureStartup(*programs[which], folder, samples[which]);
        }
    }

    // Each round ran back to back, under the same load from the rest of the
    // machine; the median of the rounds' ratios is the steadiest figure.
    auto medianRatio = [runs](const Sample &over, const Sample &under) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < static_cast<std::size_t>(runs); ++i) {
            ratios.push_back(over.startupMs[i] / under.startupMs[i]);
        }
        return Median(ratios);
    };
    const Sample &programSample = samples[0];
    const Sample &floorSample = samples[1];
    const Sample &windowSample = samples[2];
    const double ratio = medianRatio(programSample, floorSample);
    Row(Format("start-up to main window, median of %d (ms)", runs),
        Format("%.1f (floor %.1f; floor with the window's contents %.1f)",
               Median(programSample.startupMs), Median(floorSample.startupMs),
               Median(windowSample.startupMs)),
        "", "");
    Row("start-up / floor", Format("%.3fx", ratio), Format("<= %.2fx", STARTUP_TARGET),
        Verdict(ratio <= STARTUP_TARGET));
    Row("  of which the window's contents (floor with them / floor)",
        Format("%.3fx", medianRatio(windowSample, floorSample)), "", "");
    Row("  of which the program's own work (start-up / floor with them)",
        Format("%.3fx", medianRatio(programSample, windowSample)), "", "");
    const double programWs = Median(programSample.peakWorkingSetKiB);
    const double floorWs = Median(floorSample.peakWorkingSetKiB);
    Row("peak working set (KiB)",
        Format("%.0f (floor %.0f, %.2fx)", programWs, floorWs, programWs / floorWs), "", "");
    const double programPf = Median(programSample.peakPagefileKiB);
    const double floorPf = Median(floorSample.peakPagefileKiB);
    Row("peak pagefile use (KiB)",
        Format("%.0f (floor %.0f, %.2fx)", programPf, floorPf, programPf / floorPf), "", "");
}

// ---- recovery ----

std::vector<LoggedCall> ReadCallLog(const std::wstring &path)
{
    if (!FileExists(path)) {
        Fail("no call log at %s", Narrow(path).c_str());
    }
    std::vector<std::string> badLines;
    const std::vector<LoggedCall> calls = LoggedCalls(ReadWholeFile(path), badLines);
    if (!badLines.empty()) {
        Fail("unreadable call log line: %s", badLines.front().c_str());
    }
    return calls;
}

bool Succeeded(const LoggedCall &logged)
{
    return CallStatus(logged.call) == "0";
}

struct CardTimes {
    double deviceMs;
    double spanMs;  // from the open's entry to the programming call's return
};

// Splits the log into cards, from each open to its programming call.
std::vector<CardTimes> CardsInLog(const std::vector<LoggedCall> &calls, unsigned expectedCards)
{
    std::vector<CardTimes> cards;
    std::size_t i = 0;
    while (i < calls.size() && CallName(calls[i].call) != "FT_OpenEx") {
        ++i;
    }
    while (i < calls.size()) {
        const std::size_t open = i;
        if (CallName(calls[open].call) != "FT_OpenEx" || !Succeeded(calls[open])) {
            Fail("card %zu: expected a successful FT_OpenEx in the call log", cards.size());
        }
        std::uint64_t deviceUs = 0;
        DWORD reads = 0;
        for (; i < calls.size(); ++i) {
            const LoggedCall &call = calls[i];
            const std::string name = CallName(call.call);
            if (!Succeeded(call) || call.returnUs < call.enterUs) {
                Fail("card %zu: a failed or garbled call %s", cards.size(), name.c_str());
            }
            deviceUs += call.returnUs - call.enterUs;
            if (name == "FT_ReadEE") {
                ++reads;
            } else if (name == "FT_EEPROM_Program") {
                break;
            }
        }
        if (i == calls.size() || reads != EEPROM_DUMP_WORDS) {
            Fail("card %zu: expected %u reads and a programming call, got %lu reads",
                 cards.size(), EEPROM_DUMP_WORDS, reads);
        }
        CardTimes card = {static_cast<double>(deviceUs) / 1000.0,
                          static_cast<double>(calls[i].returnUs - calls[open].enterUs) / 1000.0};
        cards.push_back(card);
        ++i;
    }
    if (cards.size() != expectedCards) {
        Fail("expected %u cards in the call log, found %zu", expectedCards, cards.size());
    }
    return cards;
}

// The simulator settings for `cards` matching cards with about the latency
// of a full-speed USB link, and a fresh call log named after `who`.
std::vector<std::wstring> CardsOfOnePress(const std::wstring &folder, const wchar_t *who,
                                          unsigned cards, std::wstring &log)
{
    SimulatedCard card = Card(MAKERS_DESCRIPTION);
    card.copies = cards;
    SimulatedLibrary library;
    library.cards.push_back(card);
    library.settings = Format("latency_ms = %g\nlatency_ms.FT_EEPROM_Program = %g\n",
                              CALL_LATENCY_MS, PROGRAM_LATENCY_MS);
    const std::wstring scenario = folder + L"\\scenario-" + std::to_wstring(cards) + L".txt";
    if (!WriteWholeFile(scenario, ScenarioText(library))) {
        Fail("cannot write %s", Narrow(scenario).c_str());
    }
    log = folder + L"\\" + who + L"-" + std::to_wstring(cards) + L".log";
    DeleteFileW(log.c_str());
    return SimulatorSettings(scenario, log);
}

std::vector<CardTimes> RecoverWithProgram(const std::wstring &program, const std::wstring &folder,
                                          unsigned cards)
{
    std::wstring log;
    double startupMs = 0.0;
    std::unique_ptr<TestProcess> process =
        StartProgram(program, folder, CardsOfOnePress(folder, L"program", cards, log), startupMs);
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    HWND combo = GetDlgItem(watch.mainWindow, IDC_DEVICE_COMBO);
    HWND button = GetDlgItem(watch.mainWindow, IDC_START_RECOVERY);
    if (combo == nullptr || button == nullptr) {
        Fail("the main window has no device combo box or no Start Recovery button");
    }
    // Entry 0 holds the cards' description; posted, the press leaves this
    // thread free to close the boxes.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    PostMessageW(watch.mainWindow, WM_COMMAND, MAKEWPARAM(IDC_START_RECOVERY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    PumpUntil(process->Handle(), STEP_LIMIT_MS + cards * CARD_LIMIT_MS, "the success boxes",
              [cards] { return watch.boxesClosed == cards; });
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    CloseProgram(*process);
    return CardsInLog(ReadCallLog(log), cards);
}

template <typename Proc>
Proc FindEntryOrFail(HMODULE library, const char *exportName)
{
    const Proc entry = FindEntry<Proc>(library, exportName);
    if (entry == nullptr) {
        Fail("the device library has no %s", exportName);
    }
    return entry;
}

// The same calls as the program makes, back to back, in a process of their
// own: what the library and its log cost a caller that does nothing in
// between.
void MakeFloorCalls(unsigned cards)
{
    wchar_t folder[MAX_PATH];
    if (GetCurrentDirectoryW(_countof(folder), folder) == 0) {
        Fail("cannot read the working folder");
    }
    const std::wstring library = std::wstring(folder) + L"\\ftd2xx.dll";
    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) {
        Fail("cannot load %s", Narrow(library).c_str());
    }
    auto openEx = FindEntryOrFail<OpenExProc>(module, FT_OPEN_EX_EXPORT);
    auto readEE = FindEntryOrFail<ReadEEProc>(module, FT_READ_EE_EXPORT);
    auto program = FindEntryOrFail<EepromProgramProc>(module, FT_EEPROM_PROGRAM_EXPORT);
    FT_EEPROM_X_SERIES image = {};
    image.common.deviceType = FT_DEVICE_X_SERIES;
    for (unsigned card = 0; card < cards; ++card) {
        FT_HANDLE handle = nullptr;
        if (openEx(MAKERS_DESCRIPTION, FT_OPEN_BY_DESCRIPTION, &handle) != FT_OK) {
            Fail("floor: the open failed");
        }
        for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
            WORD word = 0;
            readEE(handle, offset, &word);
        }
        program(handle, &image, sizeof image, "Varnhelm", "", MAKERS_DESCRIPTION, "");
    }
}

std::vector<CardTimes> RecoverWithFloor(const std::wstring &folder, unsigned cards)
{
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, _countof(self)) == 0) {
        Fail("cannot find this program's own path");
    }
    std::wstring log;
    ProcessStart start;
    start.program = self;
    start.arguments = L"calls " + std::to_wstring(cards);
    start.folder = folder;
    start.environment = CardsOfOnePress(folder, L"floor", cards, log);
    TestProcess process(start);
    DWORD exitCode = 1;
    if (!process.Started()) {
        Fail("cannot start the floor's calls: %s", process.StartError().c_str());
    }
    if (!process.WaitForExit(RUN_LIMIT_MS, &exitCode) || exitCode != 0) {
        Fail("the floor's calls failed (exit code %lu)", exitCode);
    }
    return CardsInLog(ReadCallLog(log), cards);
}

struct Summary {
    double medianRatio;  // of (device + own) / device over the cards
    double worstRatio;
    double meanDeviceMs;
    double meanOwnMs;
    double totalMs;
};

Summary Summarise(const std::vector<CardTimes> &cards)
{
    Summary summary = {0.0, 0.0, 0.0, 0.0, 0.0};
    std::vector<double> ratios;
    for (const CardTimes &card : cards) {
        ratios.push_back(card.spanMs / card.deviceMs);
        summary.meanDeviceMs += card.deviceMs;
        summary.meanOwnMs += card.spanMs - card.deviceMs;
        summary.totalMs += card.spanMs;
    }
    summary.medianRatio = Median(ratios);
    summary.worstRatio = *std::max_element(ratios.begin(), ratios.end());
    summary.meanDeviceMs /= static_cast<double>(cards.size());
    summary.meanOwnMs /= static_cast<double>(cards.size());
    return summary;
}

void RecoveryBenchmark(const std::wstring &program, const std::wstring &folder,
                       const std::vector<unsigned> &cardCounts)
{
    std::vector<double> perCardMs;
    bool allMet = true;
    for (unsigned cards : cardCounts) {
        const Summary floor = Summarise(RecoverWithFloor(folder, cards));
        const Summary measured = Summarise(RecoverWithProgram(program, folder, cards));
        const bool met = measured.medianRatio <= CARD_TARGET;
        allMet = allMet && met;
        Row(Format("recovery, %u card%s: (device+own)/device, median card", cards,
                   cards == 1 ? "" : "s"),
            Format("%.4fx (worst %.4fx; device %.1f ms, own %.2f ms; floor %.4fx, own %.2f ms)",
                   measured.medianRatio, measured.worstRatio, measured.meanDeviceMs,
                   measured.meanOwnMs, floor.medianRatio, floor.meanOwnMs),
            Format("<= %.2fx", CARD_TARGET), Verdict(met));
        perCardMs.push_back(measured.totalMs / cards);
        Row(Format("recovery, %u card%s: total / cards (ms)", cards, cards == 1 ? "" : "s"),
            Format("%.1f / %u = %.2f", measured.totalMs, cards, measured.totalMs / cards), "",
            "");
    }

    // Least-squares line through (cards, total): linear growth leaves the
    // time per card the same at every count.
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumXY = 0;
    for (std::size_t i = 0; i < cardCounts.size(); ++i) {
        const double x = cardCounts[i];
        const double y = perCardMs[i] * x;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double n = static_cast<double>(cardCounts.size());
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / n;
    const auto [least, most] = std::minmax_element(perCardMs.begin(), perCardMs.end());
    const double spread = *most / *least;
    Row("recovery: total = a + b x cards (least squares)",
        Format("b = %.2f ms/card, a = %.2f ms; per card max/min %.4fx", slope, intercept, spread),
        Format("linear, <= %.2fx", CARD_TARGET), Verdict(spread <= CARD_TARGET));
    if (!allMet) {
        Row("recovery: why", "own time above the floor's is the program's; the floor's is the "
                             "library's and its log's",
            "", "");
    }
}

std::wstring Argument(wchar_t **arguments, int count, int index)
{
    if (index >= count) {
        Fail("too few arguments; see the comment at the top of bench_driver.cpp");
    }
    return arguments[index];
}

// RUNS or CARDS: a count of at least 1.
unsigned Count(const std::wstring &argument, const char *name)
{
    const long count = std::wcstol(argument.c_str(), nullptr, 10);
    if (count < 1) {
        Fail("%s must be at least 1", name);
    }
    return static_cast<unsigned>(count);
}

}  // namespace

int wmain(int argumentCount, wchar_t **arguments)
{
    // Delivered to this thread whenever it pumps messages.
    if (SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnObjectCreated, 0, 0,
                        WINEVENT_OUTOFCONTEXT) == nullptr) {
        Fail("cannot set the WinEvent hook");
    }
    const std::wstring mode = Argument(arguments, argumentCount, 1);
    if (mode == L"startup") {
        StartupBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                         Argument(arguments, argumentCount, 3),
                         Argument(arguments, argumentCount, 4),
                         Argument(arguments, argumentCount, 5),
                         Argument(arguments, argumentCount, 6));
    } else if (mode == L"recovery") {
        std::vector<unsigned> cardCounts;
        for (int i = 4; i < argumentCount; ++i) {
            cardCounts.push_back(Count(arguments[i], "CARDS"));
        }
        if (cardCounts.empty()) {
            Fail("no CARDS given");
        }
        RecoveryBenchmark(Argument(arguments, argumentCount, 2),
                          Argument(arguments, argumentCount, 3), cardCounts);
    } else if (mode == L"calls") {
        MakeFloorCalls(Count(Argument(arguments, argumentCount, 2), "CARDS"));
    } else {
        Fail("unknown mode; see the comment at the top of bench_driver.cpp");
    }
    return 0;
}
