#include "call_log_reading.h"

#include <gtest/gtest.h>

#include <sstream>

std::vector<std::string> CallsOfLog(const std::string &logText)
{
    std::vector<std::string> calls;
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        LoggedCall logged;
        if (ParseLogLine(line, logged)) {
            calls.push_back(logged.call);
        } else {
            ADD_FAILURE() << "malformed call log line: " << line;
        }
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
