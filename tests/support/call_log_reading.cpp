#include "call_log_reading.h"

#include <gtest/gtest.h>

#include <sstream>

std::vector<std::string> CallsOfLog(const std::string &logText)
{
    std::vector<std::string> calls;
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) {
            ADD_FAILURE() << "malformed call log line: " << line;
            continue;
        }
        calls.push_back(line.substr(second + 1));
    }
    return calls;
}

std::string CallName(const std::string &call)
{
    return call.substr(0, call.find(' '));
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

std::string CallField(const std::string &call, const std::string &key)
{
    const std::string marker = " " + key + "=";
    const std::size_t start = call.find(marker);
    if (start == std::string::npos) {
        return "<no " + key + ">";
    }
    const std::size_t valueStart = start + marker.size();
    if (valueStart < call.size() && call[valueStart] == '"') {
        std::size_t position = valueStart + 1;
        while (position < call.size() && call[position] != '"') {
            position += call[position] == '\\' ? 2 : 1;
        }
        return call.substr(valueStart, position + 1 - valueStart);
    }
    const std::size_t valueEnd = call.find(' ', valueStart);
    return call.substr(valueStart,
                       valueEnd == std::string::npos ? std::string::npos : valueEnd - valueStart);
}
