// The driver's output: one tab-separated row a measure, with its value, its
// target and the verdict; bench/run lays the rows out as a table.
#pragma once

#include <string>

void Row(const std::string &measure, const std::string &value, const std::string &target,
         const std::string &verdict);

// "met" or "MISSED", which bench/run counts.
const char *Verdict(bool met);
