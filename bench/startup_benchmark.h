// bench_driver startup: see startup_benchmark.cpp.
#pragma once

#include <string>

void StartupBenchmark(int runs, const std::wstring &program, const std::wstring &floor,
                      const std::wstring &floorWindow, const std::wstring &folder);
