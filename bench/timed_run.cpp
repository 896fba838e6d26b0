#include "timed_run.h"

#include <windows.h>

#include <cstdint>

#include "bench_failure.h"
#include "performance_counter.h"
#include "test_files.h"
#include "test_process.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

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

}  // namespace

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
