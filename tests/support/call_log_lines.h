// The simulated device library's call log, one call a line:
// "<enter_us> <return_us> <name> <arguments> -> <status> <results>".
// Other processes may add lines of the same form ("MessageBox ...").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoggedCall {
    std::uint64_t enterUs;
    std::uint64_t returnUs;
    std::string call;  // the line from its name on
};

// The calls of a log, in order. A line of any other form is left out and
// named in `badLines`.
std::vector<LoggedCall> LoggedCalls(const std::string &logText,
                                    std::vector<std::string> &badLines);

// The first word of a call: "FT_OpenEx", "FT_ReadEE", ...
std::string CallName(const std::string &call);

// The value of `key=` in a call, a quoted string with its quotes; "<no KEY>"
// when the call has none.
std::string CallField(const std::string &call, const std::string &key);

// The status after the arrow; "?" when the call has none.
std::string CallStatus(const std::string &call);
