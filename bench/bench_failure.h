// How the benchmark driver gives up: anything unexpected ends the run with
// a message on standard error and exit code 1.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_text.h"

template <typename... Args>
[[noreturn]] void Fail(const char *format, Args... args)
{
    const std::string message = "bench_driver: FAILED: " + Format(format, args...) + "\n";
    // Nothing is left to tell if standard error fails too.
    (void)std::fputs(message.c_str(), stderr);
    std::exit(1);
}
