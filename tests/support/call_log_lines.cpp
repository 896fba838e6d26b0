#include "call_log_lines.h"

#include <cstdlib>
#include <sstream>

namespace {

bool ParseLogLine(const std::string &line, LoggedCall &logged)
{
    const char *start = line.c_str();
    char *end = nullptr;
    logged.enterUs = std::strtoull(start, &end, 10);
    if (end == start || *end != ' ') {
        return false;
    }
    start = end + 1;
    logged.returnUs = std::strtoull(start, &end, 10);
    if (end == start || *end != ' ' || end[1] == '\0') {
        return false;
    }
    logged.call = end + 1;
    return true;
}

}  // namespace

std::vector<LoggedCall> LoggedCalls(const std::string &logText,
                                    std::vector<std::string> &badLines)
{
    std::vector<LoggedCall> calls;
    std::istringstream lines(logText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        LoggedCall logged;
        if (ParseLogLine(line, logged)) {
            calls.push_back(logged);
        } else {
            badLines.push_back(line);
        }
    }
    return calls;
}

std::string CallName(const std::string &call)
{
    return call.substr(0, call.find(' '));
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

std::string CallStatus(const std::string &call)
{
    const std::size_t arrow = call.find(" -> ");
    if (arrow == std::string::npos) {
        return "?";
    }
    const std::size_t start = arrow + 4;
    return call.substr(start, call.find(' ', start) - start);
}
