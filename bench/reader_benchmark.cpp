// The reader: kvtdiag over 10,000 diagnostics files that the driver writes
// into RUN_FOLDER\returns, by a wildcard, in each of its modes below (its
// reports, /csv, and /xlsx into RUN_FOLDER\returns.xlsx), against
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
#include "workbook_reading.h"

namespace {

// The reader against the floor that only opens, reads and names the files.
const double READER_TARGET = 1.10;

const unsigned READER_FILES = 10000;

struct ReaderMode {
    const char *name;  // in the rows
    const wchar_t *arguments;
    const char *lineOfEachFile;  // in the reader's output, or null for a workbook
};

// The workbook of /xlsx, beside the files' folder.
const wchar_t WORKBOOK_NAME[] = L"returns.xlsx";

// The modes timed, each with rows of its own.
const ReaderMode READER_MODES[] = {{"reports", L"*.dat", "Verdict: "},
                                   {"/csv", L"/csv *.dat", "card-"},
                                   {"/xlsx", L"/xlsx ..\\returns.xlsx *.dat", nullptr}};

// The workbook's sheet holds the header and a row a file; its size is a
// row of its own.
void CheckWorkbook(const std::wstring &files)
{
    const std::wstring path = files.substr(0, files.rfind(L'\\') + 1) + WORKBOOK_NAME;
    const std::string workbook = ReadWholeFile(path);
    const std::string sheet = SheetOfWorkbook(workbook);
    std::size_t rows = 0;
    for (std::size_t at = sheet.find("<row "); at != std::string::npos;
         at = sheet.find("<row ", at + 1)) {
        ++rows;
    }
    if (rows != READER_FILES + 1) {
        Fail("%s holds %zu rows where %u were due", Narrow(path).c_str(), rows, READER_FILES + 1);
    }
    Row(Format("reader, %u files, /xlsx: the workbook", READER_FILES),
        Format("%.2f MB (its sheet %.2f MB inflated)", workbook.size() / 1e6, sheet.size() / 1e6),
        "< 1 MB", Verdict(workbook.size() < 1000 * 1000));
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
        const bool lines = each.lineOfEachFile != nullptr;
        TimedRun(each.program, each.arguments, files, {}, lines ? each.lineOfEachFile : "",
                 lines ? READER_FILES : 0, lines);
    }
    if (mode.lineOfEachFile == nullptr) {
        CheckWorkbook(files);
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
