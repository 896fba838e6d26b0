// bench_driver keeping: see keeping_benchmark.cpp.
#pragma once

#include <string>

void KeepingBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                      unsigned cards);
