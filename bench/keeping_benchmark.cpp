// The keeping: one press of the program over CARDS cards in a working folder
// holding 10,000 kept diagnostics files and the newest under the fixed name,
// against one in an empty folder, in RUNS rounds: each press's time from the
// library's call log, side by side, and what the kept files add.
#include "keeping_benchmark.h"

#include <windows.h>

#include <vector>

#include "bench_failure.h"
#include "card_figures.h"
#include "crafted_dump.h"
#include "pair_statistics.h"
#include "recovery_press.h"
#include "table_rows.h"
#include "test_files.h"
#include "test_text.h"

namespace {

const unsigned MANY_KEPT_FILES = 10000;
const char EARLIER_DUMP[] = "an earlier dump";

std::wstring KeptFileName(unsigned number)
{
    return std::wstring(L"kvt_diagnostics_data.") + std::to_wstring(number) + L".dat";
}

const wchar_t FIXED_FILE_NAME[] = L"kvt_diagnostics_data.dat";

// The folder as a technician's after 10,000 cards: the kept files and the
// newest one under the fixed name.
void WriteManyKeptFiles(const std::wstring &folder)
{
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        Fail("cannot create %s", Narrow(folder).c_str());
    }
    for (unsigned number = 1; number <= MANY_KEPT_FILES; ++number) {
        const std::wstring path = folder + L"\\" + KeptFileName(number);
        if (!WriteWholeFile(path, FileBytes(RecoveredCardWords(), 129))) {
            Fail("cannot write %s", Narrow(path).c_str());
        }
    }
}

// Back to the 10,000 kept files and the earlier dump, or to nothing at all.
void ResetKeepingFolder(const std::wstring &folder, unsigned keptFiles, unsigned cards)
{
    if (keptFiles == 0) {
        RemoveFolder(folder);
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            Fail("cannot create %s", Narrow(folder).c_str());
        }
        return;
    }
    for (unsigned number = keptFiles + 1; number <= keptFiles + cards; ++number) {
        DeleteFileW((folder + L"\\" + KeptFileName(number)).c_str());
    }
    if (!WriteWholeFile(folder + L"\\" + FIXED_FILE_NAME, EARLIER_DUMP)) {
        Fail("cannot write the earlier dump in %s", Narrow(folder).c_str());
    }
}

}  // namespace

// From each card's open to its programming call's return, summed over the
// press (the boxes between the cards left out).
void KeepingBenchmark(int runs, const std::wstring &program, const std::wstring &folder,
                      unsigned cards)
{
    const std::wstring many = folder + L"\\keeping-many";
    const std::wstring empty = folder + L"\\keeping-empty";
    WriteManyKeptFiles(many);
    const struct {
        const std::wstring &work;
        const wchar_t *who;
        unsigned keptFiles;
    } folders[] = {{many, L"keeping-many", MANY_KEPT_FILES}, {empty, L"keeping-empty", 0}};
    std::vector<double> pressMs[2];
    std::vector<double> ownMs[2];
    for (int round = 0; round <= runs; ++round) {
        for (std::size_t i = 0; i < 2; ++i) {
            const std::size_t which = round % 2 == 0 ? i : 1 - i;
            ResetKeepingFolder(folders[which].work, folders[which].keptFiles, cards);
            const std::vector<CardTimes> press =
                PressOnce(program, folder, folders[which].work, folders[which].who, cards, [] {});
            // The first round warms the system's caches of the folders.
            if (round > 0) {
                pressMs[which].push_back(Total(Spans(press)));
                ownMs[which].push_back(Total(OwnTimes(press)));
            }
        }
    }
    const std::wstring next = many + L"\\" + KeptFileName(MANY_KEPT_FILES + 1);
    if (ReadWholeFile(next) != EARLIER_DUMP) {
        Fail("the earlier dump was not kept as %s", Narrow(next).c_str());
    }
    Row(Format("keeping: a press over %u cards, %u kept files (ms)", cards, MANY_KEPT_FILES),
        Format("%.1f, own %.1f (median of %d)", Median(pressMs[0]), Median(ownMs[0]), runs), "",
        "");
    Row(Format("keeping: a press over %u cards, empty folder (ms)", cards),
        Format("%.1f, own %.1f (median of %d)", Median(pressMs[1]), Median(ownMs[1]), runs), "",
        "");
    Row(Format("keeping: %u kept files / empty folder, a press", MANY_KEPT_FILES),
        RatioText(RoundRatios(pressMs[0], pressMs[1])), "", "");
    std::vector<double> extraMs;
    for (std::size_t i = 0; i < ownMs[0].size() && i < ownMs[1].size(); ++i) {
        extraMs.push_back(ownMs[0][i] - ownMs[1][i]);
    }
    Row(Format("keeping: what %u kept files add to a press (ms)", MANY_KEPT_FILES),
        Format("%.1f (middle half %.1f to %.1f; one search of the folder a press)",
               Median(extraMs), Quantile(extraMs, 0.25), Quantile(extraMs, 0.75)),
        "", "");
}
