/*
 * Sorts a benchmark's timings or ratios and condenses them to a few figures. Median and RatioText
 * both rest on Quantile, which sorts its own copy, so callers' lists keep their round order for
 * pairing.
 */
#include "pair_statistics.h"

#include <algorithm>
#include <numeric>

#include "test_text.h"

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value. For 10, 20, 30, 40 and q = 0.25 the position is 0.75, giving 17.5.
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    // With q = 1 or a single value there is no upper neighbour to blend with.
    if (below + 1 >= values.size()) {
        return values.back();
    }
    const double fraction = position - static_cast<double>(below);
    return values[below] + fraction * (values[below + 1] - values[below]);
}

double Median(const std::vector<double> &values)
{
    return Quantile(values, 0.5);
}

double Total(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

std::vector<double> RoundRatios(const std::vector<double> &over, const std::vector<double> &under)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) {
        ratios.push_back(over[i] / under[i]);
    }
    return ratios;
}

std::string RatioText(const std::vector<double> &ratios)
{
    return Format("%.4fx (middle half %.4fx to %.4fx, %zu pairs)", Median(ratios),
                  Quantile(ratios, 0.25), Quantile(ratios, 0.75), ratios.size());
}
