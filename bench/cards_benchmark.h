// bench_driver cards: see cards_benchmark.cpp.
#pragma once

#include <string>
#include <vector>

void CardsBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                    const std::wstring &folder, const std::vector<unsigned> &cardCounts);
