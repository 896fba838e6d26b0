// The cards: kvtdiag /cards over CARDS simulated cards, each at a location
// of its own, against the floor (card_floor.cpp), which lists, opens, reads
// and closes the same cards through the same library; per card from the
// library's call log, from the list's first call to the last close, and the
// whole processes beside; and how the time per card grows with the cards.
// RUNS rounds of one run of each at every count.
#include "cards_benchmark.h"

#include <windows.h>

#include "call_log_times.h"
#include "card_figures.h"
#include "crafted_dump.h"
#include "pair_statistics.h"
#include "scenario_builder.h"
#include "simulated_cards.h"
#include "table_rows.h"
#include "test_text.h"
#include "timed_run.h"

namespace {

// kvtdiag /cards against the floor that only lists, opens, reads and closes
// the cards.
const double CARD_READING_TARGET = 1.01;
// The fewest pairs of cards a round of the cards' benchmark has at a count.
const unsigned CARD_PAIRS_A_ROUND = 8;

// One run over the cards, as the call log shows it (see ReadingsInLog).
struct CardsRun {
    std::vector<CardTimes> cards;
    double wholeMs;  // from the process's start to its end
};

// A run of `program` over `cards` recovered cards, each at a location of its
// own, its calls checked.
CardsRun ReadCardsOnce(const std::wstring &program, const wchar_t *arguments,
                       const std::wstring &folder, const wchar_t *who, unsigned cards,
                       bool checkOutput)
{
    SimulatedLibrary library =
        LibraryOf(std::vector<std::string>(cards, std::string(MAKERS_DESCRIPTION)));
    for (SimulatedCard &card : library.cards) {
        card.serialNumber.clear();
        card.behaviour = EepromLine(RecoveredCardWords());
    }
    library.settings = DEVICE_LATENCIES;
    std::wstring log;
    const std::vector<std::wstring> settings = SimulatorFor(library, folder, who, cards, log);
    // A working folder of its own, with its output beside it.
    const std::wstring workingFolder = folder + L"\\cards-" + who;
    CreateDirectoryW(workingFolder.c_str(), nullptr);
    CardsRun run = {{}, TimedRun(program, arguments, workingFolder, settings, "Verdict: ", cards,
                                 checkOutput)};
    run.cards = ReadingsInLog(ReadCallLog(log), who, cards);
    return run;
}

}  // namespace

void CardsBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                    const std::wstring &folder, const std::vector<unsigned> &cardCounts)
{
    std::vector<CountRuns> counts(cardCounts.size());
    // kvtdiag's whole process over the floor's, one a pair of runs.
    std::vector<std::vector<double>> wholeRatios(cardCounts.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t step = 0; step < cardCounts.size(); ++step) {
            const std::size_t c = round % 2 == 0 ? step : cardCounts.size() - 1 - step;
            const unsigned cards = cardCounts[c];
            // At least CARD_PAIRS_A_ROUND pairs of cards a round at every
            // count, so that a few cards get as many pairs as many cards.
            const unsigned pairs = cards >= CARD_PAIRS_A_ROUND ? 1 : CARD_PAIRS_A_ROUND / cards;
            for (unsigned pair = 0; pair < pairs; ++pair) {
                // The two runs of a pair in one order, then in the other.
                const bool readerFirst = (round + static_cast<int>(step + pair)) % 2 == 0;
                const bool check = round == 0 && pair == 0;
                CardsRun first = ReadCardsOnce(readerFirst ? reader : floor,
                                               readerFirst ? L"/cards" : L"", folder,
                                               readerFirst ? L"kvtdiag" : L"card_floor", cards,
                                               check && readerFirst);
                CardsRun second = ReadCardsOnce(readerFirst ? floor : reader,
                                                readerFirst ? L"" : L"/cards", folder,
                                                readerFirst ? L"card_floor" : L"kvtdiag", cards,
                                                check && !readerFirst);
                const CardsRun &readerRun = readerFirst ? first : second;
                const CardsRun &floorRun = readerFirst ? second : first;
                AddCards(counts[c], readerRun.cards, floorRun.cards, pair == 0);
                wholeRatios[c].push_back(readerRun.wholeMs / floorRun.wholeMs);
            }
        }
    }
    for (std::size_t c = 0; c < cardCounts.size(); ++c) {
        const CountRuns &count = counts[c];
        const std::string cards = Format("%u card%s", cardCounts[c], cardCounts[c] == 1 ? "" : "s");
        Row("cards, " + cards + ": per card, /cards / floor", RatioText(count.ratios),
            Format("<= %.2fx", CARD_READING_TARGET),
            Verdict(Median(count.ratios) <= CARD_READING_TARGET));
        Row("cards, " + cards + ": per card, median (ms)",
            Format("device %.2f; own: kvtdiag %.2f, floor %.2f", Median(count.deviceMs),
                   Median(count.programOwnMs), Median(count.floorOwnMs)),
            "", "");
        Row("  whole process, start to end: /cards / floor", RatioText(wholeRatios[c]), "", "");
    }
    GrowthRows("cards", cardCounts, counts, true);
}
