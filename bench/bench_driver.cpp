// Drives the benchmarks from the outside, as a user would: starts a program
// as the tests do (tests/support/test_process.h) and watches its windows
// appear (see PollWindows), stamped with the performance counter the
// simulated library uses too.
//
//   bench_driver startup RUNS PROGRAM FLOOR FLOOR_WINDOW RUN_FOLDER
//       start-up time to the main window and peak memory of PROGRAM, FLOOR
//       and FLOOR_WINDOW (see floor_program.cpp) in RUNS rounds of one start
//       each; PROGRAM is judged against FLOOR_WINDOW, which has the same
//       window contents.
//   bench_driver recovery RUNS PROGRAM RUN_FOLDER CARDS...
//       one press of "Start Recovery" over CARDS matching simulated cards,
//       timed per card from the library's call log, against the floor: this
//       program's "calls" mode doing the same required work for one card
//       while the program's success box for its card is up. RUNS rounds of
//       one press at every count.
//   bench_driver keeping RUNS PROGRAM RUN_FOLDER CARDS
//       one press of PROGRAM over CARDS cards in a working folder holding
//       10,000 kept diagnostics files and the newest under the fixed name,
//       and one in an empty folder, in RUNS rounds: each press's time from
//       the library's call log, side by side.
//   bench_driver calls CARDS
//       the floor's work, on the ftd2xx.dll in the working folder.
//   bench_driver reader RUNS KVTDIAG FLOOR RUN_FOLDER
//       KVTDIAG over 10,000 diagnostics files that the driver writes into
//       RUN_FOLDER\returns, by a wildcard, with its reports and with /csv,
//       against FLOOR (reader_floor.cpp), which opens, reads and closes the
//       same files and prints their names; RUNS rounds of one run of each,
//       and of FLOOR /type, which also asks each file's type as KVTDIAG
//       does, shown beside.
//   bench_driver cards RUNS KVTDIAG FLOOR RUN_FOLDER CARDS...
//       KVTDIAG /cards over CARDS simulated cards, each at a location of its
//       own, against FLOOR (card_floor.cpp), which lists, opens, reads and
//       closes the same cards through the same library; timed from the
//       library's call log, from the list's first call to the last close.
//       RUNS rounds of one run of each at every count.
//
// Each pair, a start of the program and one of its floor or a card of each,
// runs back to back, under the same load from the rest of the machine.
// Every ratio is judged by the median of the pairs' own ratios, printed with
// the middle half of them: a busy machine widens that spread more than it
// moves the median.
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
#include <numeric>
#include <string>
#include <vector>

#include "call_log_lines.h"
#include "crafted_dump.h"
#include "device_library.h"
#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "recovery_image.h"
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

// The program against the floor that does the same required work.
const double STARTUP_TARGET = 1.01;
const double CARD_TARGET = 1.01;
// The time per card at the largest count against the smallest.
const double LINEAR_TARGET = 1.02;
// The reader against the floor that only opens, reads and names the files.
const double READER_TARGET = 1.10;
// kvtdiag /cards against the floor that only lists, opens, reads and closes
// the cards.
const double CARD_READING_TARGET = 1.01;
// The fewest pairs of cards a round of the cards' benchmark has at a count.
const unsigned CARD_PAIRS_A_ROUND = 8;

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

// The value below which the fraction q of the values lie, between the two
// nearest values when it falls between them.
double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    if (below + 1 >= values.size()) {
        return values.back();
    }
    const double fraction = position - static_cast<double>(below);
    return values[below] + fraction * (values[below + 1] - values[below]);
}

double Median(const std::vector<double> &values)
{
    return Quantile(values, 0.5);
}

// over[i] / under[i] for every pair i.
std::vector<double> RoundRatios(const std::vector<double> &over, const std::vector<double> &under)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) {
        ratios.push_back(over[i] / under[i]);
    }
    return ratios;
}

// The median of the pairs' ratios, and the middle half of them.
std::string RatioText(const std::vector<double> &ratios)
{
    return Format("%.4fx (middle half %.4fx to %.4fx, %zu pairs)", Median(ratios),
                  Quantile(ratios, 0.25), Quantile(ratios, 0.75), ratios.size());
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
// candidates and a poll of their visibility stamps the show. For a start-up
// the poll runs every SHOW_POLL_US and spins on the counter in between, so it
// asks the window server no more than it must. While a recovery runs it
// sleeps BOX_POLL_MS in between: each poll asks the server several things,
// and so does the library's log at every call, so a busy poll would slow the
// program's calls and not the floor's, which the driver only waits for.
const double SHOW_POLL_US = 200.0;
const DWORD BOX_POLL_MS = 10;

enum class Polling { Precise, Sparing };

struct Watch {
    DWORD processId;
    std::vector<HWND> hidden;  // top-level windows of the process, not yet shown
    HWND mainWindow;
    std::int64_t mainShownAt;
    HWND successBox;  // shown and not yet closed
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

// Delivers the hook's events and polls the windows until `done` says so.
template <typename Done>
void PumpUntil(HANDLE process, DWORD timeoutMs, Polling polling, const char *what, Done done)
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
    PumpUntil(process->Handle(), START_LIMIT_MS, Polling::Precise, "the main window",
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
    // The program beside the floor it is judged against.
    const std::wstring *const programs[] = {&program, &floorWindow, &floor};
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

    const Sample &programSample = samples[0];
    const Sample &windowSample = samples[1];
    const Sample &floorSample = samples[2];
    const std::vector<double> judged =
        RoundRatios(programSample.startupMs, windowSample.startupMs);
    Row(Format("start-up to main window, median of %d (ms)", runs),
        Format("%.1f (floor with the window's contents %.1f, bare floor %.1f)",
               Median(programSample.startupMs), Median(windowSample.startupMs),
               Median(floorSample.startupMs)),
        "", "");
    Row("start-up / floor with the window's contents", RatioText(judged),
        Format("<= %.2fx", STARTUP_TARGET), Verdict(Median(judged) <= STARTUP_TARGET));
    Row("start-up / bare floor", RatioText(RoundRatios(programSample.startupMs,
                                                       floorSample.startupMs)),
        "", "");
    Row("  the window's contents (floor with them / bare floor)",
        RatioText(RoundRatios(windowSample.startupMs, floorSample.startupMs)), "", "");
    const double programWs = Median(programSample.peakWorkingSetKiB);
    const double windowWs = Median(windowSample.peakWorkingSetKiB);
    Row("peak working set (KiB)",
        Format("%.0f (floor with the window's contents %.0f, %.2fx)", programWs, windowWs,
               programWs / windowWs),
        "", "");
    const double programPf = Median(programSample.peakPagefileKiB);
    const double windowPf = Median(windowSample.peakPagefileKiB);
    Row("peak pagefile use (KiB)",
        Format("%.0f (floor with the window's contents %.0f, %.2fx)", programPf, windowPf,
               programPf / windowPf),
        "", "");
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
    double deviceMs;  // in the library's calls
    double spanMs;    // a recovery: from the open's entry to the programming call's return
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

// The simulator settings for this library, its scenario and a fresh call
// log named after `who` and the number of cards.
std::vector<std::wstring> SimulatorFor(const SimulatedLibrary &library, const std::wstring &folder,
                                       const wchar_t *who, unsigned cards, std::wstring &log)
{
    const std::wstring scenario =
        folder + L"\\scenario-" + who + L"-" + std::to_wstring(cards) + L".txt";
    if (!WriteWholeFile(scenario, ScenarioText(library))) {
        Fail("cannot write %s", Narrow(scenario).c_str());
    }
    log = folder + L"\\" + who + L"-" + std::to_wstring(cards) + L".log";
    DeleteFileW(log.c_str());
    return SimulatorSettings(scenario, log);
}

const std::string DEVICE_LATENCIES = Format("latency_ms = %g\nlatency_ms.FT_EEPROM_Program = %g\n",
                                            CALL_LATENCY_MS, PROGRAM_LATENCY_MS);

// `cards` matching cards with about the latency of a full-speed USB link.
std::vector<std::wstring> CardsOfOnePress(const std::wstring &folder, const wchar_t *who,
                                          unsigned cards, std::wstring &log)
{
    SimulatedCard card = Card(MAKERS_DESCRIPTION);
    card.copies = cards;
    SimulatedLibrary library;
    library.cards.push_back(card);
    library.settings = DEVICE_LATENCIES;
    return SimulatorFor(library, folder, who, cards, log);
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

// What the program must do for each card, back to back, in a process of
// its own: the same library calls with the same image, and the diagnostics
// file written as the dump writes it (kept and created new, one write of the
// words, written through to the disk, closed).
// What the library, its log and the file cost a caller that does nothing in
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
    auto createList =
        FindEntryOrFail<CreateDeviceInfoListProc>(module, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    auto getList = FindEntryOrFail<GetDeviceInfoListProc>(module, FT_GET_DEVICE_INFO_LIST_EXPORT);
    auto openEx = FindEntryOrFail<OpenExProc>(module, FT_OPEN_EX_EXPORT);
    auto readEE = FindEntryOrFail<ReadEEProc>(module, FT_READ_EE_EXPORT);
    auto program = FindEntryOrFail<EepromProgramProc>(module, FT_EEPROM_PROGRAM_EXPORT);
    // Listed first, as the program lists them at its start: the library
    // sets itself up at its first call, before the first card as for the
    // program, and a first card of its own would pay for that.
    DWORD count = 0;
    if (createList(&count) != FT_OK || count != cards) {
        Fail("floor: expected %u cards in the list, got %lu", cards, count);
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> records(count);
    if (getList(records.data(), &count) != FT_OK) {
        Fail("floor: the list call failed");
    }
    // One press, as the program's.
    ForgetKeptFileNumber();
    for (unsigned card = 0; card < cards; ++card) {
        FT_HANDLE handle = nullptr;
        if (openEx(MAKERS_DESCRIPTION, FT_OPEN_BY_DESCRIPTION, &handle) != FT_OK) {
            Fail("floor: the open failed");
        }
        // Keeping the file of the card before and creating the new one are
        // required work too, and the same for both: the program's own.
        const HANDLE file = CreateNewDiagnosticsFile();
        if (file == INVALID_HANDLE_VALUE) {
            Fail("floor: cannot keep the earlier %s or create it", DIAGNOSTICS_FILE_NAME);
        }
        unsigned char bytes[DIAGNOSTICS_FILE_MAX_BYTES];
        DWORD length = 0;
        for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
            WORD word = 0;
            readEE(handle, offset, &word);
            bytes[length++] = static_cast<unsigned char>(word & 0xFF);
            bytes[length++] = static_cast<unsigned char>(word >> 8);
        }
        DWORD written = 0;
        if (!WriteFile(file, bytes, length, &written, nullptr) || written != length ||
            !FlushFileBuffers(file) || !CloseHandle(file)) {
            Fail("floor: cannot write %s", DIAGNOSTICS_FILE_NAME);
        }
        program(handle, &xSeriesImage, sizeof xSeriesImage, manufacturerText, manufacturerIdText,
                descriptionText, serialNumberText);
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

// The program's cards of one press, and beside each the floor's card.
struct Press {
    std::vector<CardTimes> program;
    std::vector<CardTimes> floor;
};

// One press of the program over `cards` cards in the working folder
// `work`, its scenario and log in `folder` named after `who`; while each
// card's success box is up the program waits for the user, and
// `whileTheBoxIsUp` runs. The program's cards, from its log.
template <typename WhileTheBoxIsUp>
std::vector<CardTimes> PressOnce(const std::wstring &program, const std::wstring &folder,
                                 const std::wstring &work, const wchar_t *who, unsigned cards,
                                 WhileTheBoxIsUp whileTheBoxIsUp)
{
    std::wstring log;
    double startupMs = 0.0;
    std::unique_ptr<TestProcess> process =
        StartProgram(program, work, CardsOfOnePress(folder, who, cards, log), startupMs);
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    HWND combo = GetDlgItem(watch.mainWindow, IDC_DEVICE_COMBO);
    HWND button = GetDlgItem(watch.mainWindow, IDC_START_RECOVERY);
    if (combo == nullptr || button == nullptr) {
        Fail("the main window has no device combo box or no Start Recovery button");
    }
    // Entry 0 holds the cards' description; posted, the press leaves this
    // thread free to watch for the boxes.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    PostMessageW(watch.mainWindow, WM_COMMAND, MAKEWPARAM(IDC_START_RECOVERY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    for (unsigned card = 0; card < cards; ++card) {
        PumpUntil(process->Handle(), STEP_LIMIT_MS, Polling::Sparing, "a success box",
                  [] { return watch.successBox != nullptr; });
        whileTheBoxIsUp();
        // As its OK button would.
        PostMessageW(watch.successBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        watch.successBox = nullptr;
    }
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    CloseProgram(*process);
    return CardsInLog(ReadCallLog(log), cards);
}

// One press over `cards` cards, and while each card's box is up the floor
// does a card of its own: the two cards of a pair meet the machine in much
// the same state.
Press RecoverWithProgram(const std::wstring &program, const std::wstring &folder, unsigned cards)
{
    Press press;
    press.program = PressOnce(program, folder, folder, L"program", cards, [&] {
        press.floor.push_back(RecoverWithFloor(folder, 1).front());
    });
    return press;
}

std::vector<double> Spans(const std::vector<CardTimes> &cards)
{
    std::vector<double> spans;
    for (const CardTimes &card : cards) {
        spans.push_back(card.spanMs);
    }
    return spans;
}

std::vector<double> OwnTimes(const std::vector<CardTimes> &cards)
{
    std::vector<double> own;
    for (const CardTimes &card : cards) {
        own.push_back(card.spanMs - card.deviceMs);
    }
    return own;
}

void Append(std::vector<double> &to, const std::vector<double> &values)
{
    to.insert(to.end(), values.begin(), values.end());
}

// One card count's runs: every pair of cards, and one entry a round.
struct CountRuns {
    std::vector<double> ratios;  // the program's card over the floor's
    std::vector<double> programOwnMs;
    std::vector<double> floorOwnMs;
    std::vector<double> deviceMs;           // the program's
    std::vector<double> medianCardMs;       // the program's, one a round
    std::vector<double> perCardMs;          // the program's total / cards, one a round
    std::vector<double> floorMedianCardMs;  // one a round
};

// The program's cards of a run and the floor's beside them; the first run
// of a round also gives the round's median cards and total.
void AddCards(CountRuns &count, const std::vector<CardTimes> &program,
              const std::vector<CardTimes> &floor, bool firstOfTheRound)
{
    const std::vector<double> spans = Spans(program);
    Append(count.ratios, RoundRatios(spans, Spans(floor)));
    Append(count.programOwnMs, OwnTimes(program));
    Append(count.floorOwnMs, OwnTimes(floor));
    for (const CardTimes &card : program) {
        count.deviceMs.push_back(card.deviceMs);
    }
    if (firstOfTheRound) {
        count.medianCardMs.push_back(Median(spans));
        count.perCardMs.push_back(std::accumulate(spans.begin(), spans.end(), 0.0) /
                                  static_cast<double>(spans.size()));
        count.floorMedianCardMs.push_back(Median(Spans(floor)));
    }
}

// Linear growth leaves the time per card the same at every count: in each
// round, the median card at the most cards over that at the fewest. The
// least-squares line through the totals at each count shows the same, stalls
// included. With `showFloor`, the floor's growth beside: what the library
// and the machine add as the cards grow in number, with nothing of the
// program's in it.
void GrowthRows(const char *what, const std::vector<unsigned> &cardCounts,
                const std::vector<CountRuns> &counts, bool showFloor)
{
    const auto [fewest, most] = std::minmax_element(cardCounts.begin(), cardCounts.end());
    const CountRuns &atMost = counts[static_cast<std::size_t>(most - cardCounts.begin())];
    const CountRuns &atFewest = counts[static_cast<std::size_t>(fewest - cardCounts.begin())];
    const std::vector<double> growth = RoundRatios(atMost.medianCardMs, atFewest.medianCardMs);
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumXY = 0;
    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const double x = cardCounts[c];
        const double y = Median(counts[c].perCardMs) * x;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double n = static_cast<double>(cardCounts.size());
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / n;
    Row(Format("%s: median card, %u cards / %u", what, *most, *fewest), RatioText(growth),
        Format("linear, <= %.2fx", LINEAR_TARGET), Verdict(Median(growth) <= LINEAR_TARGET));
    Row(Format("%s: total = a + b x cards (least squares)", what),
        Format("b = %.2f ms/card, a = %.2f ms", slope, intercept), "", "");
    if (showFloor) {
        Row(Format("  the floor's median card, %u cards / %u", *most, *fewest),
            RatioText(RoundRatios(atMost.floorMedianCardMs, atFewest.floorMedianCardMs)), "", "");
    }
}

void RecoveryBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                       const std::vector<unsigned> &cardCounts)
{
    std::vector<CountRuns> counts(cardCounts.size());
    for (int round = 0; round < runs; ++round) {
        // Forwards, then backwards, as the start-ups.
        for (std::size_t step = 0; step < cardCounts.size(); ++step) {
            const std::size_t c = round % 2 == 0 ? step : cardCounts.size() - 1 - step;
            const Press press = RecoverWithProgram(program, folder, cardCounts[c]);
            AddCards(counts[c], press.program, press.floor, true);
        }
    }

    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const CountRuns &count = counts[c];
        const std::string cards = Format("%u card%s", cardCounts[c], cardCounts[c] == 1 ? "" : "s");
        Row("recovery, " + cards + ": per card, program / floor", RatioText(count.ratios),
            Format("<= %.2fx", CARD_TARGET), Verdict(Median(count.ratios) <= CARD_TARGET));
        Row("recovery, " + cards + ": per card, median (ms)",
            Format("device %.2f; own: program %.2f, floor %.2f", Median(count.deviceMs),
                   Median(count.programOwnMs), Median(count.floorOwnMs)),
            "", "");
    }

    GrowthRows("recovery", cardCounts, counts, false);
}

// ---- the keeping, with 10,000 kept files ----

const unsigned MANY_KEPT_FILES = 10000;
const char EARLIER_DUMP[] = "an earlier dump";

std::wstring KeptFileName(unsigned number)
{
    return std::wstring(L"kvt_diagnostics_data.") + std::to_wstring(number) + L".dat";
}

const wchar_t FIXED_FILE_NAME[] = L"kvt_diagnostics_data.dat";

// The folder as a technician's after 10,000 cards: the kept files and the
// newest one under the fixed name.
void WriteManyKeptFiles(const std::wstring &folder)
{
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        Fail("cannot create %s", Narrow(folder).c_str());
    }
    for (unsigned number = 1; number <= MANY_KEPT_FILES; ++number) {
        const std::wstring path = folder + L"\\" + KeptFileName(number);
        if (!WriteWholeFile(path, FileBytes(RecoveredCardWords(), 129))) {
            Fail("cannot write %s", Narrow(path).c_str());
        }
    }
}

// Back to the 10,000 kept files and the earlier dump, or to nothing at all.
void ResetKeepingFolder(const std::wstring &folder, unsigned keptFiles, unsigned cards)
{
    if (keptFiles == 0) {
        RemoveFolder(folder);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            Fail("cannot create %s", Narrow(folder).c_str());
        }
        return;
    }
    for (unsigned number = keptFiles + 1; number <= keptFiles + cards; ++number) {
        DeleteFileW((folder + L"\\" + KeptFileName(number)).c_str());
    }
    if (!WriteWholeFile(folder + L"\\" + FIXED_FILE_NAME, EARLIER_DUMP)) {
        Fail("cannot write the earlier dump in %s", Narrow(folder).c_str());
    }
}

double Total(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// A press over `cards` cards in a folder of 10,000 kept files and in an
// empty one, in turns: from each card's open to its programming call's
// return, summed over the press (the boxes between the cards left out).
void KeepingBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                      unsigned cards)
{
    const std::wstring many = folder + L"\\keeping-many";
    const std::wstring empty = folder + L"\\keeping-empty";
    WriteManyKeptFiles(many);
    const struct {
        const std::wstring &work;
        const wchar_t *who;
        unsigned keptFiles;
    } folders[] = {{many, L"keeping-many", MANY_KEPT_FILES}, {empty, L"keeping-empty", 0}};
    std::vector<double> pressMs[2];
    std::vector<double> ownMs[2];
    for (int round = 0; round <= runs; ++round) {
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t which = round % 2 == 0 ? i : 1 - i;
            ResetKeepingFolder(folders[which].work, folders[which].keptFiles, cards);
            const std::vector<CardTimes> press =
                PressOnce(program, folder, folders[which].work, folders[which].who, cards, [] {});
            // The first round warms the system's caches of the folders.
            if (round > 0) {
                pressMs[which].push_back(Total(Spans(press)));
                ownMs[which].push_back(Total(OwnTimes(press)));
            }
        }
    }
    const std::wstring next = many + L"\\" + KeptFileName(MANY_KEPT_FILES + 1);
    if (ReadWholeFile(next) != EARLIER_DUMP) {
        Fail("the earlier dump was not kept as %s", Narrow(next).c_str());
    }
    Row(Format("keeping: a press over %u cards, %u kept files (ms)", cards, MANY_KEPT_FILES),
        Format("%.1f, own %.1f (median of %d)", Median(pressMs[0]), Median(ownMs[0]), runs), "",
        "");
    Row(Format("keeping: a press over %u cards, empty folder (ms)", cards),
        Format("%.1f, own %.1f (median of %d)", Median(pressMs[1]), Median(ownMs[1]), runs), "",
        "");
    Row(Format("keeping: %u kept files / empty folder, a press", MANY_KEPT_FILES),
        RatioText(RoundRatios(pressMs[0], pressMs[1])), "", "");
    std::vector<double> extraMs;
    for (std::size_t i = 0; i < ownMs[0].size() && i < ownMs[1].size(); ++i) {
        extraMs.push_back(ownMs[0][i] - ownMs[1][i]);
    }
    Row(Format("keeping: what %u kept files add to a press (ms)", MANY_KEPT_FILES),
        Format("%.1f (middle half %.1f to %.1f; one search of the folder a press)",
               Median(extraMs), Quantile(extraMs, 0.25), Quantile(extraMs, 0.75)),
        "", "");
}

// ---- the reader ----

const unsigned READER_FILES = 10000;

// A batch of returns: recovered cards, each with a serial number of its own,
// and among them cards of another product, reads that stopped early and
// erased cards.
std::string ReturnedCardFile(unsigned i)
{
    EepromWords words = RecoveredCardWords();
    std::u16string serialNumber;
    for (const char c : Format("K%05u", i)) {
        serialNumber += static_cast<char16_t>(c);
    }
    PutString(words, 0x09, 0xEC, serialNumber);
    if (i % 10 == 3) {
        words[0x02] = 0x6001;
    }
    if (i % 50 == 9) {
        words.assign(words.size(), 0xFFFF);
    }
    Seal(words);
    return FileBytes(words, i % 10 == 7 ? 20 + i % 100 : words.size());
}

void WriteReturnedFiles(const std::wstring &folder)
{
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        Fail("cannot create %s", Narrow(folder).c_str());
    }
    for (unsigned i = 0; i < READER_FILES; ++i) {
        const std::wstring path = folder + L"\\card-" + std::to_wstring(100000 + i) + L".dat";
        if (!WriteWholeFile(path, ReturnedCardFile(i))) {
            Fail("cannot write %s", Narrow(path).c_str());
        }
    }
}

std::size_t LinesStartingWith(const std::string &text, const std::string &start)
{
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        lines += text.compare(at, start.size(), start) == 0 ? 1 : 0;
        if (text.find('\n', at) == std::string::npos) {
            break;
        }
    }
    return lines;
}

struct READER_MODE {
    const char *name;
    const wchar_t *arguments;
    const char *lineOfEachFile;  // in the reader's output
};

// One run in `folder`, from its start to its end, in ms; with `check`, its
// output must hold `lines` lines that start with `lineOfEach`.
double TimedRun(const std::wstring &program, const std::wstring &arguments,
                const std::wstring &folder, const std::vector<std::wstring> &environment,
                const std::string &lineOfEach, std::size_t lines, bool check)
{
    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    start.folder = folder;
    start.environment = environment;
    start.outputFile = folder + L".out";
    start.errorFile = folder + L".err";
    const std::int64_t startedAt = CounterNow();
    DWORD exitCode = 1;
    {
        TestProcess process(start);
        if (!process.Started()) {
            Fail("cannot start %s: %s", Narrow(program).c_str(), process.StartError().c_str());
        }
        if (!process.WaitForExit(RUN_LIMIT_MS, &exitCode)) {
            Fail("%s %s did not end", Narrow(program).c_str(), Narrow(arguments).c_str());
        }
    }
    const double ms = CounterToMs(CounterNow() - startedAt);
    if (exitCode != 0) {
        Fail("%s %s ended with %lu", Narrow(program).c_str(), Narrow(arguments).c_str(),
             exitCode);
    }
    if (check) {
        const std::size_t found = LinesStartingWith(ReadWholeFile(start.outputFile), lineOfEach);
        if (found != lines) {
            Fail("%s %s printed %zu lines where %zu were due", Narrow(program).c_str(),
                 Narrow(arguments).c_str(), found, lines);
        }
    }
    return ms;
}

void ReaderBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                     const std::wstring &folder)
{
    const std::wstring files = folder + L"\\returns";
    WriteReturnedFiles(files);
    const READER_MODE modes[] = {{"reports", L"*.dat", "Verdict: "},
                                 {"/csv", L"/csv *.dat", "card-"}};
    for (const READER_MODE &mode : modes) {
        const struct {
            const std::wstring &program;
            const wchar_t *arguments;
            const char *lineOfEachFile;
        } programs[] = {{reader, mode.arguments, mode.lineOfEachFile},
                        {floor, L"*.dat", "card-"},
                        {floor, L"/type *.dat", "card-"}};
        std::vector<double> ms[_countof(programs)];
        // Once each first, with their output checked, for the system's file
        // caches; then forwards and backwards in turn.
        for (const auto &each : programs) {
            TimedRun(each.program, each.arguments, files, {}, each.lineOfEachFile, READER_FILES,
                     true);
        }
        for (int round = 0; round < runs; ++round) {
            for (std::size_t i = 0; i < _countof(programs); ++i) {
                const std::size_t which = round % 2 == 0 ? i : _countof(programs) - 1 - i;
                ms[which].push_back(TimedRun(programs[which].program, programs[which].arguments,
                                             files, {}, "", 0, false));
            }
        }
        const std::vector<double> ratios = RoundRatios(ms[0], ms[1]);
        Row(Format("reader, %u files, %s / floor", READER_FILES, mode.name), RatioText(ratios),
            Format("<= %.2fx", READER_TARGET), Verdict(Median(ratios) <= READER_TARGET));
        Row(Format("  %s / floor that also asks each file's type", mode.name),
            RatioText(RoundRatios(ms[0], ms[2])), "", "");
        Row(Format("reader, %u files, %s: files per second", READER_FILES, mode.name),
            Format("%.0f (floor %.0f, with the type %.0f; a run %.0f ms, the floors' %.0f, %.0f)",
                   1000.0 * READER_FILES / Median(ms[0]), 1000.0 * READER_FILES / Median(ms[1]),
                   1000.0 * READER_FILES / Median(ms[2]), Median(ms[0]), Median(ms[1]),
                   Median(ms[2])),
            "", "");
    }
}

// ---- the cards ----

// One run over the cards, as the call log shows it: for each card, from the
// return of the call before its open (the list, or the card before's close)
// to its close's return, so that what kvtdiag does with a card's words falls
// into the next card's time.
struct CardsRun {
    std::vector<CardTimes> cards;
    double wholeMs;  // from the process's start to its end
};

// A run of `program` over `cards` recovered cards, each at a location of its
// own, its calls checked: the list, then for each card an open, its reads
// and a close, every one a success.
CardsRun ReadCardsOnce(const std::wstring &program, const wchar_t *arguments,
                       const std::wstring &folder, const wchar_t *who, unsigned cards,
                       bool checkOutput)
{
    SimulatedLibrary library =
        LibraryOf(std::vector<std::string>(cards, std::string(MAKERS_DESCRIPTION)));
    for (SimulatedCard &card : library.cards) {
        card.serialNumber.clear();
        card.behaviour = EepromLine(RecoveredCardWords());
    }
    library.settings = DEVICE_LATENCIES;
    std::wstring log;
    const std::vector<std::wstring> settings = SimulatorFor(library, folder, who, cards, log);
    // A working folder of its own, with its output beside it.
    const std::wstring workingFolder = folder + L"\\cards-" + who;
    CreateDirectoryW(workingFolder.c_str(), nullptr);
    CardsRun run = {{}, TimedRun(program, arguments, workingFolder, settings, "Verdict: ", cards,
                                 checkOutput)};
    const std::vector<LoggedCall> calls = ReadCallLog(log);
    std::size_t reads = 0;
    std::uint64_t cardStartUs = 0;
    std::uint64_t deviceUs = 0;
    for (const LoggedCall &call : calls) {
        if (!Succeeded(call) || call.returnUs < call.enterUs) {
            Fail("%ls over %u cards: a failed or garbled call %s", who, cards, call.call.c_str());
        }
        const std::string name = CallName(call.call);
        reads += name == "FT_ReadEE" ? 1 : 0;
        if (name == "FT_GetDeviceInfoList") {
            cardStartUs = call.returnUs;
        } else if (name != "FT_CreateDeviceInfoList") {
            deviceUs += call.returnUs - call.enterUs;
        }
        if (name == "FT_Close") {
            run.cards.push_back({static_cast<double>(deviceUs) / 1000.0,
                                 static_cast<double>(call.returnUs - cardStartUs) / 1000.0});
            cardStartUs = call.returnUs;
            deviceUs = 0;
        }
    }
    if (reads != static_cast<std::size_t>(cards) * EEPROM_DUMP_WORDS || run.cards.size() != cards) {
        Fail("%ls over %u cards: %zu reads and %zu closes", who, cards, reads, run.cards.size());
    }
    return run;
}

void CardsBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                    const std::wstring &folder, const std::vector<unsigned> &cardCounts)
{
    std::vector<CountRuns> counts(cardCounts.size());
    // kvtdiag's whole process over the floor's, one a pair of runs.
    std::vector<std::vector<double>> wholeRatios(cardCounts.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t step = 0; step < cardCounts.size(); ++step) {
            const std::size_t c = round % 2 == 0 ? step : cardCounts.size() - 1 - step;
            const unsigned cards = cardCounts[c];
            // At least CARD_PAIRS_A_ROUND pairs of cards a round at every
            // count, so that a few cards get as many pairs as many cards.
            const unsigned pairs = cards >= CARD_PAIRS_A_ROUND ? 1 : CARD_PAIRS_A_ROUND / cards;
            for (unsigned pair = 0; pair < pairs; ++pair) {
                // The two runs of a pair in one order, then in the other.
                const bool readerFirst = (round + static_cast<int>(step + pair)) % 2 == 0;
                const bool check = round == 0 && pair == 0;
                CardsRun first = ReadCardsOnce(readerFirst ? reader : floor,
                                               readerFirst ? L"/cards" : L"", folder,
                                               readerFirst ? L"kvtdiag" : L"card_floor", cards,
                                               check && readerFirst);
                CardsRun second = ReadCardsOnce(readerFirst ? floor : reader,
                                                readerFirst ? L"" : L"/cards", folder,
                                                readerFirst ? L"card_floor" : L"kvtdiag", cards,
                                                check && !readerFirst);
                const CardsRun &readerRun = readerFirst ? first : second;
                const CardsRun &floorRun = readerFirst ? second : first;
                AddCards(counts[c], readerRun.cards, floorRun.cards, pair == 0);
                wholeRatios[c].push_back(readerRun.wholeMs / floorRun.wholeMs);
            }
        }
    }
    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const CountRuns &count = counts[c];
        const std::string cards = Format("%u card%s", cardCounts[c], cardCounts[c] == 1 ? "" : "s");
        Row("cards, " + cards + ": per card, /cards / floor", RatioText(count.ratios),
            Format("<= %.2fx", CARD_READING_TARGET),
            Verdict(Median(count.ratios) <= CARD_READING_TARGET));
        Row("cards, " + cards + ": per card, median (ms)",
            Format("device %.2f; own: kvtdiag %.2f, floor %.2f", Median(count.deviceMs),
                   Median(count.programOwnMs), Median(count.floorOwnMs)),
            "", "");
        Row("  whole process, start to end: /cards / floor", RatioText(wholeRatios[c]), "", "");
    }
    GrowthRows("cards", cardCounts, counts, true);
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

// CARDS...: the arguments from `first` on.
std::vector<unsigned> CardCounts(wchar_t **arguments, int count, int first)
{
    std::vector<unsigned> cardCounts;
    for (int i = first; i < count; ++i) {
        cardCounts.push_back(Count(arguments[i], "CARDS"));
    }
    if (cardCounts.empty()) {
        Fail("no CARDS given");
    }
    return cardCounts;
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
        RecoveryBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                          Argument(arguments, argumentCount, 3),
                          Argument(arguments, argumentCount, 4),
                          CardCounts(arguments, argumentCount, 5));
    } else if (mode == L"cards") {
        CardsBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                       Argument(arguments, argumentCount, 3),
                       Argument(arguments, argumentCount, 4),
                       Argument(arguments, argumentCount, 5),
                       CardCounts(arguments, argumentCount, 6));
    } else if (mode == L"reader") {
        ReaderBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                        Argument(arguments, argumentCount, 3),
                        Argument(arguments, argumentCount, 4),
                        Argument(arguments, argumentCount, 5));
    } else if (mode == L"keeping") {
        KeepingBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                         Argument(arguments, argumentCount, 3),
                         Argument(arguments, argumentCount, 4),
                         Count(Argument(arguments, argumentCount, 5), "CARDS"));
    } else if (mode == L"calls") {
        MakeFloorCalls(Count(Argument(arguments, argumentCount, 2), "CARDS"));
    } else {
        Fail("unknown mode; see the comment at the top of bench_driver.cpp");
    }
    return 0;
}
