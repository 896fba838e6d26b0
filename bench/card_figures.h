// What the benchmarks make of the cards' times: each card's span and its
// own time, outside the library's calls, and at each card count the pairs
// of cards and how the time per card grows.
#pragma once

#include <vector>

#include "call_log_times.h"

// The time per card at the largest count against the smallest.
const double LINEAR_TARGET = 1.02;

std::vector<double> Spans(const std::vector<CardTimes> &cards);
std::vector<double> OwnTimes(const std::vector<CardTimes> &cards);

// One card count's runs: every pair of cards, and one entry a round.
struct CountRuns {
    std::vector<double> ratios;  // the program's card over the floor's
    std::vector<double> programOwnMs;
    std::vector<double> floorOwnMs;
    std::vector<double> deviceMs;           // the program's
    std::vector<double> medianCardMs;       // the program's, one a round
    std::vector<double> perCardMs;          // the program's total / cards, one a round
    std::vector<double> floorMedianCardMs;  // one a round
};

// The program's cards of a run and the floor's beside them; the first run
// of a round also gives the round's median cards and total.
void AddCards(CountRuns &count, const std::vector<CardTimes> &program,
              const std::vector<CardTimes> &floor, bool firstOfTheRound);

// Linear growth leaves the time per card the same at every count: in each
// round, the median card at the most cards over that at the fewest. The
// least-squares line through the totals at each count shows the same, stalls
// included. With `showFloor`, the floor's growth beside: what the library
// and the machine add as the cards grow in number, with nothing of the
// program's in it.
void GrowthRows(const char *what, const std::vector<unsigned> &cardCounts,
                const std::vector<CountRuns> &counts, bool showFloor);
