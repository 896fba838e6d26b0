#include "call_log_reading.h"

#include <gtest/gtest.h>

std::vector<std::string> CallsOfLog(const std::string &logText)
{
    std::vector<std::string> badLines;
    std::vector<std::string> calls;
    for (const LoggedCall &logged : LoggedCalls(logText, badLines)) {
        calls.push_back(logged.call);
    }
    for (const std::string &line : badLines) {
        ADD_FAILURE() << "malformed call log line: " << line;
    }
    return calls;
}

std::vector<std::string> CallsNamed(const std::vector<std::string> &calls,
                                    const std::string &name)
{
    std::vector<std::string> named;
    for (const std::string &call : calls) {
        if (CallName(call) == name) {
            named.push_back(call);
        }
    }
    return named;
}
