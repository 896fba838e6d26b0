// bench_driver reader: see reader_benchmark.cpp.
#pragma once

#include <string>

void ReaderBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                     const std::wstring &folder);
