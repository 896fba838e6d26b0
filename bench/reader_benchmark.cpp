// The reader: kvtdiag over 10,000 diagnostics files that the driver writes
// into RUN_FOLDER\returns, by a wildcard, in each of its modes below, against
// the floor (reader_floor.cpp), which opens, reads and closes the same files
// and prints their names; with the floor's /type, which also asks each
// file's type as kvtdiag does, shown beside. RUNS rounds of one run of each.
#include "reader_benchmark.h"

#include <windows.h>

#include <vector>

#include "bench_failure.h"
#include "crafted_dump.h"
#include "pair_statistics.h"
#include "table_rows.h"
#include "test_files.h"
#include "test_text.h"
#include "timed_run.h"

namespace {

// The reader against the floor that only opens, reads and names the files.
const double READER_TARGET = 1.10;

const unsigned READER_FILES = 10000;

struct ReaderMode {
    const char *name;  // in the rows
    const wchar_t *arguments;
    const char *lineOfEachFile;  // in the reader's output
};

// The modes timed, each with rows of its own.
const ReaderMode READER_MODES[] = {{"reports", L"*.dat", "Verdict: "},
                                   {"/csv", L"/csv *.dat", "card-"}};

// A batch of returns: recovered cards, each with a serial number of its own,
// and among them cards of another product, reads that stopped early and
// erased cards.
std::string ReturnedCardFile(unsigned i)
{
    EepromWords words = RecoveredCardWords();
    std::u16string serialNumber;
    for (const char c : Format("K%05u", i)) {
        serialNumber += static_cast<char16_t>(c);
    }
    PutString(words, 0x09, 0xEC, serialNumber);
    if (i % 10 == 3) {
        words[0x02] = 0x6001;
    }
    if (i % 50 == 9) {
        words.assign(words.size(), 0xFFFF);
    }
    Seal(words);
    return FileBytes(words, i % 10 == 7 ? 20 + i % 100 : words.size());
}

void WriteReturnedFiles(const std::wstring &folder)
{
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        Fail("cannot create %s", Narrow(folder).c_str());
    }
    for (unsigned i = 0; i < READER_FILES; ++i) {
        const std::wstring path = folder + L"\\card-" + std::to_wstring(100000 + i) + L".dat";
        if (!WriteWholeFile(path, ReturnedCardFile(i))) {
            Fail("cannot write %s", Narrow(path).c_str());
        }
    }
}

// One mode's runs over the files, beside the floor's, and its rows.
void ModeRows(int runs, const ReaderMode &mode, const std::wstring &reader,
              const std::wstring &floor, const std::wstring &files)
{
    const struct {
        const std::wstring &program;
        const wchar_t *arguments;
        const char *lineOfEachFile;
    } programs[] = {{reader, mode.arguments, mode.lineOfEachFile},
                    {floor, L"*.dat", "card-"},
                    {floor, L"/type *.dat", "card-"}};
    std::vector<double> ms[_countof(programs)];
    // Once each first, with their output checked, for the system's file
    // caches; then forwards and backwards in turn.
    for (const auto &each : programs) {
        TimedRun(each.program, each.arguments, files, {}, each.lineOfEachFile, READER_FILES,
                 true);
    }
    for (int round = 0; round < runs; ++round) {
        for (std::size_t i = 0; i < _countof(programs); ++i) {
            const std::size_t which = round % 2 == 0 ? i : _countof(programs) - 1 - i;
            ms[which].push_back(TimedRun(programs[which].program, programs[which].arguments,
                                         files, {}, "", 0, false));
        }
    }
    const std::vector<double> ratios = RoundRatios(ms[0], ms[1]);
    Row(Format("reader, %u files, %s / floor", READER_FILES, mode.name), RatioText(ratios),
        Format("<= %.2fx", READER_TARGET), Verdict(Median(ratios) <= READER_TARGET));
    Row(Format("  %s / floor that also asks each file's type", mode.name),
        RatioText(RoundRatios(ms[0], ms[2])), "", "");
    Row(Format("reader, %u files, %s: files per second", READER_FILES, mode.name),
        Format("%.0f (floor %.0f, with the type %.0f; a run %.0f ms, the floors' %.0f, %.0f)",
               1000.0 * READER_FILES / Median(ms[0]), 1000.0 * READER_FILES / Median(ms[1]),
               1000.0 * READER_FILES / Median(ms[2]), Median(ms[0]), Median(ms[1]),
               Median(ms[2])),
        "", "");
}

}  // namespace

void ReaderBenchmark(int runs, const std::wstring &reader, const std::wstring &floor,
                     const std::wstring &folder)
{
    const std::wstring files = folder + L"\\returns";
    WriteReturnedFiles(files);
    for (const ReaderMode &mode : READER_MODES) {
        ModeRows(runs, mode, reader, floor, files);
    }
}
