/*
 * Reads the performance counter in raw ticks and converts tick differences to milliseconds, asking
 * for the frequency only once, at the first conversion.
 */
#include "performance_counter.h"

#include <windows.h>

std::int64_t CounterFrequency()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

std::int64_t CounterNow()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

double CounterToMs(std::int64_t ticks)
{
    static const double frequency = static_cast<double>(CounterFrequency());
    return static_cast<double>(ticks) * 1000.0 / frequency;
}
