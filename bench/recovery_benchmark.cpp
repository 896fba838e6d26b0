// The recovery: one press of "Start Recovery" over CARDS matching simulated
// cards, timed per card from the library's call log, against the floor
// (floor_calls.cpp) doing the same required work for one card while the
// program's success box for its card is up; and how the time per card grows
// with the cards. RUNS rounds of one press at every count.
#include "recovery_benchmark.h"

#include "card_figures.h"
#include "floor_calls.h"
#include "pair_statistics.h"
#include "recovery_press.h"
#include "table_rows.h"
#include "test_text.h"

namespace {

// The program's card against the floor's.
const double CARD_TARGET = 1.01;

// The program's cards of one press, and beside each the floor's card.
struct Press {
    std::vector<CardTimes> program;
    std::vector<CardTimes> floor;
};

// One press over `cards` cards, and while each card's box is up the floor
// does a card of its own: the two cards of a pair meet the machine in much
// the same state.
Press RecoverWithProgram(const std::wstring &program, const std::wstring &folder, unsigned cards)
{
    Press press;
    press.program = PressOnce(program, folder, folder, L"program", cards, [&] {
        press.floor.push_back(RecoverWithFloor(folder, 1).front());
    });
    return press;
}

}  // namespace

void RecoveryBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                       const std::vector<unsigned> &cardCounts)
{
    std::vector<CountRuns> counts(cardCounts.size());
    for (int round = 0; round < runs; ++round) {
        // Forwards, then backwards, as the start-ups.
        for (std::size_t step = 0; step < cardCounts.size(); ++step) {
            const std::size_t c = round % 2 == 0 ? step : cardCounts.size() - 1 - step;
            const Press press = RecoverWithProgram(program, folder, cardCounts[c]);
            AddCards(counts[c], press.program, press.floor, true);
        }
    }

    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const CountRuns &count = counts[c];
        const std::string cards = Format("%u card%s", cardCounts[c], cardCounts[c] == 1 ? "" : "s");
        Row("recovery, " + cards + ": per card, program / floor", RatioText(count.ratios),
            Format("<= %.2fx", CARD_TARGET), Verdict(Median(count.ratios) <= CARD_TARGET));
        Row("recovery, " + cards + ": per card, median (ms)",
            Format("device %.2f; own: program %.2f, floor %.2f", Median(count.deviceMs),
                   Median(count.programOwnMs), Median(count.floorOwnMs)),
            "", "");
    }

    GrowthRows("recovery", cardCounts, counts, false);
}
