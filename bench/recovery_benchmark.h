// bench_driver recovery: see recovery_benchmark.cpp.
#pragma once

#include <string>
#include <vector>

// Runs `runs` rounds over the counts, then prints rows for each count.
void RecoveryBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                       const std::vector<unsigned> &cardCounts);
