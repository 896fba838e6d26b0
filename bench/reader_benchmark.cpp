// The reader: kvtdiag over 10,000 diagnostics files that the driver writes
// into RUN_FOLDER\returns, by a wildcard, in each of its modes below (its
// reports, /csv, and /xlsx into RUN_FOLDER\returns.xlsx), against
// the floor (reader_floor.cpp), which opens, reads and closes the same files
// and prints their names; with the floor's /type, which also asks each
// file's type as kvtdiag does, shown beside. RUNS rounds of one run of each.
// The reports' and the table's first run must print the bytes they printed
// before their output was made faster.
#include "reader_benchmark.h"

#include <windows.h>

#include <cstdint>
#include <string>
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
// The reports and the table, which only print, against the same floor.
const double PRINTING_TARGET = 1.05;

const unsigned READER_FILES = 10000;

// What the reader printed over the files when its output was last made
// faster: its bytes, and the sum of its lines' FNV-1a digests, which the
// order the system lists the files in leaves alone.
struct PrintedOutput {
    std::size_t bytes;
    std::uint64_t linesDigest;
};

struct ReaderMode {
    const char *name;  // in the rows
    const wchar_t *arguments;
    const char *lineOfEachFile;  // in the reader's output, or null for a workbook
    double target;
    PrintedOutput printed;  // none for a workbook
};

// The workbook of /xlsx, beside the files' folder.
const wchar_t WORKBOOK_NAME[] = L"returns.xlsx";

// The modes timed, each with rows of its own.
const ReaderMode READER_MODES[] = {
    {"reports", L"*.dat", "Verdict: ", PRINTING_TARGET, {10436100, 0x9d627c239b24c17cu}},
    {"/csv", L"/csv *.dat", "card-", PRINTING_TARGET, {1744159, 0x46a1b41aae37842bu}},
    {"/xlsx", L"/xlsx ..\\returns.xlsx *.dat", nullptr, READER_TARGET, {0, 0}}};

std::uint64_t LinesDigest(const std::string &output)
{
    std::uint64_t sum = 0;
    std::uint64_t line = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < output.size(); ++i) {
        line = (line ^ static_cast<unsigned char>(output[i])) * 0x100000001b3u;
        if (output[i] == '\n' || i + 1 == output.size()) {
            sum += line;
            line = 0xcbf29ce484222325u;
        }
    }
    return sum;
}

// The output, to the byte, is the one printed before.
void CheckOutput(const std::wstring &files, const ReaderMode &mode)
{
    const std::string output = ReadWholeFile(files + L".out");
    const PrintedOutput now = {output.size(), LinesDigest(output)};
    Row(Format("reader, %u files, %s: the output", READER_FILES, mode.name),
        Format("%zu bytes, lines' digest 0x%016llx", now.bytes,
               static_cast<unsigned long long>(now.linesDigest)),
        Format("as before: %zu, 0x%016llx", mode.printed.bytes,
               static_cast<unsigned long long>(mode.printed.linesDigest)),
        Verdict(now.bytes == mode.printed.bytes && now.linesDigest == mode.printed.linesDigest));
}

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
        if (&each == &programs[0]) {
            if (lines) {
                CheckOutput(files, mode);
            } else {
                CheckWorkbook(files);
            }
        }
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
        Format("<= %.2fx", mode.target), Verdict(Median(ratios) <= mode.target));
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
