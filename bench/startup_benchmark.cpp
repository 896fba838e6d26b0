// The start-up: the time from a start of the program to its main window
// shown, and its peak memory, against the floor with the same window
// contents (floor_window, see floor_program.cpp), with the bare floor
// (floor_program) beside. RUNS rounds of one start of each.
#include "startup_benchmark.h"

#include <windows.h>
#include <psapi.h>

#include <memory>
#include <vector>

#include "bench_failure.h"
#include "pair_statistics.h"
#include "program_windows.h"
#include "table_rows.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

// The program against the floor with the same window contents.
const double STARTUP_TARGET = 1.01;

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

// The program's median beside that of the floor with the window's contents.
void MemoryRow(const char *measure, const std::vector<double> &programKiB,
               const std::vector<double> &windowKiB)
{
    const double program = Median(programKiB);
    const double window = Median(windowKiB);
    Row(measure,
        Format("%.0f (floor with the window's contents %.0f, %.2fx)", program, window,
               program / window),
        "", "");
}

}  // namespace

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
    MemoryRow("peak working set (KiB)", programSample.peakWorkingSetKiB,
              windowSample.peakWorkingSetKiB);
    MemoryRow("peak pagefile use (KiB)", programSample.peakPagefileKiB,
              windowSample.peakPagefileKiB);
}
