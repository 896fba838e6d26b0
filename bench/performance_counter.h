// The performance counter, which the simulated library stamps its call log
// with too.
#pragma once

#include <cstdint>

std::int64_t CounterFrequency();
std::int64_t CounterNow();
double CounterToMs(std::int64_t ticks);
