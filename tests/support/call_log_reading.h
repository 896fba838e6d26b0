// Reading the simulated device library's call log: one call a line,
// "<enter_us> <return_us> <name> <arguments> -> <status> <results>".
#pragma once

#include <string>
#include <vector>

// The calls of a log, in order, without their time stamps. A line of any
// other form fails the current test.
std::vector<std::string> CallsOfLog(const std::string &logText);

// The first word of a call: "FT_OpenEx", "FT_ReadEE", ...
std::string CallName(const std::string &call);

// The calls with that name, in log order.
std::vector<std::string> CallsNamed(const std::vector<std::string> &calls,
                                    const std::string &name);

// The value of `key=` in a call, a quoted string with its quotes; "<no KEY>"
// when the call has none.
std::string CallField(const std::string &call, const std::string &key);
