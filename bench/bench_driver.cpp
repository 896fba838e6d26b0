// Drives the benchmarks from the outside, as a user would, one mode a run;
// each mode's file says what it measures and against which floor.
//
//   bench_driver startup RUNS PROGRAM FLOOR FLOOR_WINDOW RUN_FOLDER
//       startup_benchmark.cpp
//   bench_driver recovery RUNS PROGRAM RUN_FOLDER CARDS...
//       recovery_benchmark.cpp
//   bench_driver keeping RUNS PROGRAM RUN_FOLDER CARDS
//       keeping_benchmark.cpp
//   bench_driver calls CARDS
//       floor_calls.cpp: the recovery's floor, on the ftd2xx.dll in the
//       working folder.
//   bench_driver reader RUNS KVTDIAG FLOOR RUN_FOLDER
//       reader_benchmark.cpp
//   bench_driver cards RUNS KVTDIAG FLOOR RUN_FOLDER CARDS...
//       cards_benchmark.cpp
//   bench_driver restore RUNS KVTDIAG FLOOR RUN_FOLDER
//       restore_benchmark.cpp
//
// Results go to standard output as tab-separated rows (table_rows.h); every
// ratio is the median of its pairs' own ratios (pair_statistics.h).
// Anything unexpected ends the run with a message on standard error and
// exit code 1.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "bench_failure.h"
#include "cards_benchmark.h"
#include "floor_calls.h"
#include "keeping_benchmark.h"
#include "program_windows.h"
#include "reader_benchmark.h"
#include "recovery_benchmark.h"
#include "restore_benchmark.h"
#include "startup_benchmark.h"

namespace {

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
    WatchNewWindows();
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
    } else if (mode == L"restore") {
        RestoreBenchmark(static_cast<int>(Count(Argument(arguments, argumentCount, 2), "RUNS")),
                         Argument(arguments, argumentCount, 3),
                         Argument(arguments, argumentCount, 4),
                         Argument(arguments, argumentCount, 5));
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
