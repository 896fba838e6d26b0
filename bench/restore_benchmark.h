// bench_driver restore: see restore_benchmark.cpp.
#pragma once

#include <string>

void RestoreBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                      const std::wstring &folder);
