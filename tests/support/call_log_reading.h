// Reading the call log in a test: see call_log_lines.h for its lines.
#pragma once

#include <string>
#include <vector>

#include "call_log_lines.h"

// The calls of a log, in order, without their time stamps. A line of any
// other form fails the current test.
std::vector<std::string> CallsOfLog(const std::string &logText);

// The calls with that name, in log order.
std::vector<std::string> CallsNamed(const std::vector<std::string> &calls,
                                    const std::string &name);
