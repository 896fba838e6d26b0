#include "card_figures.h"

#include <algorithm>

#include "pair_statistics.h"
#include "table_rows.h"
#include "test_text.h"

namespace {

void Append(std::vector<double> &to, const std::vector<double> &values)
{
    to.insert(to.end(), values.begin(), values.end());
}

}  // namespace

std::vector<double> Spans(const std::vector<CardTimes> &cards)
{
    std::vector<double> spans;
    for (const CardTimes &card : cards) {
        spans.push_back(card.spanMs);
    }
    return spans;
}

std::vector<double> OwnTimes(const std::vector<CardTimes> &cards)
{
    std::vector<double> own;
    for (const CardTimes &card : cards) {
        own.push_back(card.spanMs - card.deviceMs);
    }
    return own;
}

void AddCards(CountRuns &count, const std::vector<CardTimes> &program,
              const std::vector<CardTimes> &floor, bool firstOfTheRound)
{
    const std::vector<double> spans = Spans(program);
    Append(count.ratios, RoundRatios(spans, Spans(floor)));
    Append(count.programOwnMs, OwnTimes(program));
    Append(count.floorOwnMs, OwnTimes(floor));
    for (const CardTimes &card : program) {
        count.deviceMs.push_back(card.deviceMs);
    }
    if (firstOfTheRound) {
        count.medianCardMs.push_back(Median(spans));
        count.perCardMs.push_back(Total(spans) / static_cast<double>(spans.size()));
        count.floorMedianCardMs.push_back(Median(Spans(floor)));
    }
}

void GrowthRows(const char *what, const std::vector<unsigned> &cardCounts,
                const std::vector<CountRuns> &counts, bool showFloor)
{
    const auto [fewest, most] = std::minmax_element(cardCounts.begin(), cardCounts.end());
    const CountRuns &atMost = counts[static_cast<std::size_t>(most - cardCounts.begin())];
    const CountRuns &atFewest = counts[static_cast<std::size_t>(fewest - cardCounts.begin())];
    const std::vector<double> growth = RoundRatios(atMost.medianCardMs, atFewest.medianCardMs);
    double sumX = 0;
    double sumY = 0;
    double sumXX = 0;
    double sumXY = 0;
    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const double x = cardCounts[c];
        const double y = Median(counts[c].perCardMs) * x;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double n = static_cast<double>(cardCounts.size());
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / n;
    Row(Format("%s: median card, %u cards / %u", what, *most, *fewest), RatioText(growth),
        Format("linear, <= %.2fx", LINEAR_TARGET), Verdict(Median(growth) <= LINEAR_TARGET));
    Row(Format("%s: total = a + b x cards (least squares)", what),
        Format("b = %.2f ms/card, a = %.2f ms", slope, intercept), "", "");
    if (showFloor) {
        Row(Format("  the floor's median card, %u cards / %u", *most, *fewest),
            RatioText(RoundRatios(atMost.floorMedianCardMs, atFewest.floorMedianCardMs)), "", "");
    }
}
