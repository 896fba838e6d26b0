// The statistics of the benchmarks' pairs. Each pair, a run of the program
// and one of its floor, runs back to back, under the same load from the
// rest of the machine; every ratio is judged by the median of the pairs' own
// ratios, printed with the middle half of them: a busy machine widens that
// spread more than it moves the median.
#pragma once

#include <string>
#include <vector>

// The value below which the fraction q of the values lie, between the two
// nearest values when it falls between them.
double Quantile(std::vector<double> values, double q);

double Median(const std::vector<double> &values);

double Total(const std::vector<double> &values);

// over[i] / under[i] for every pair i.
std::vector<double> RoundRatios(const std::vector<double> &over, const std::vector<double> &under);

// The median of the pairs' ratios, and the middle half of them.
std::string RatioText(const std::vector<double> &ratios);
