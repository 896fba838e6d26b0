// kvtdiag.exe as the maker runs it: its arguments, its streams and exit
// status, the files it refuses, what it leaves alone, and a large run of
// hostile files.
#include <gtest/gtest.h>

#include "case_name.h"
#include "crafted_dump.h"
#include "hostile_dumps.h"
#include "reader_process.h"
#include "report_reading.h"
#include "report_text.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_process.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

// The report the reader gives on these bytes, led by the file's name.
std::string ReportFor(const std::string &name, const std::string &bytes)
{
    return name + "\n" + ReportOnBytes(bytes) + "\n";
}

const std::string RECOVERED = FileBytes(RecoveredCardWords(), 129);

// The text as a file gets it: each line ended by CR LF.
std::string WithCrLf(const std::string &text)
{
    std::string ended;
    for (const char c : text) {
        ended += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return ended;
}

// The folder holds nothing but . and ..: no file was written.
void ExpectAnEmptyFolder(const std::wstring &folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    std::size_t entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ++entries;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 2u) << "the folder holds more than . and ..";
}

// The usage as /? prints it.
std::string Usage()
{
    const READER_RUN run = RunReader(FreshTestFolder(TEST_WORK_ROOT, ".usage"), L"/?");
    EXPECT_TRUE(run.ended);
    return run.output;
}

// Nothing at all: the usage, on standard error, and no file written.
TEST(ReaderRun, WithoutArgumentsPrintsTheUsageAndFails)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const READER_RUN run = RunReader(folder, L"");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_USAGE);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, Usage());
    EXPECT_TRUE(StartsWith(run.errors, "usage: kvtdiag FILE...")) << run.errors;
    ExpectAnEmptyFolder(folder);
}

// A line of a console's 80 columns that does not wrap.
const std::size_t CONSOLE_LINE = 79;

// The table asked for without a file to put in it, the workbook without its
// name or with one that is no workbook's (as when its name was left out
// before the files), the attached cards with a file, an option unknown,
// given twice or after the files, /save without the cards or its folder
// (the next option is none): one line within a console's columns that names
// the mistake and leads to the usage, and no file written.
TEST(ReaderRun, NamesAMistakeInTheArgumentsAndFails)
{
    const std::wstring longOption = L"/" + std::wstring(120, L'x');
    const struct {
        std::wstring arguments;
        const char *line;
    } cases[] = {
        {L"/csv", "no file to read"},
        {L"/xlsx returns.xlsx", "no file to read"},
        {L"/cards /save saved /csv /csv", "/csv: given twice"},
        {L"/xlsx", "/xlsx takes TABLE.xlsx, then the files"},
        {L"/xlsx a.dat b.dat", "/xlsx takes TABLE.xlsx, then the files"},
        {L"/xlsx .xlsx a.dat", "/xlsx takes TABLE.xlsx, then the files"},
        {L"/xlsx /cards", "/xlsx takes TABLE.xlsx, then the files"},
        {L"/cards a.dat", "/cards reads the cards, not files"},
        {L"/csv /cards a.dat", "/cards reads the cards, not files"},
        {L"/cards /csv /xlsx cards.xlsx", "give /csv or /xlsx, not both"},
        {L"/frobnicate a.dat", "/frobnicate: no such option"},
        {L"--verbose a.dat", "--verbose: no such option"},
        {L"/csv -x a.dat", "-x: no such option"},
        {longOption + L" a.dat", "/xxxxxxxxxxxxxxxxxxxx"},
        {L"a.dat /csv", "/csv: options go before the files"},
        {L"/csv a.dat b.dat /cards", "/cards: options go before the files"},
        {L"/csv /CSV a.dat", "/CSV: given twice"},
        {L"/cards /cards", "/cards: given twice"},
        {L"/xlsx a.xlsx /XLSX b.xlsx a.dat", "/XLSX: given twice"},
        {L"/version --version", "--version: given twice"},
        {L"/save saved a.dat", "/save goes with /cards"},
        {L"/cards /save", "/save takes the folder for the cards"},
        {L"/cards /save /csv", "/save takes the folder for the cards"},
        {L"/cards /save saved /save other", "/save: given twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
        const READER_RUN run = RunReader(folder, c.arguments);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_USAGE);
        EXPECT_EQ(run.output, "");
        ASSERT_EQ(LinesOf(run.errors).size(), 1u) << run.errors;
        EXPECT_TRUE(StartsWith(run.errors, std::string("kvtdiag: ") + c.line)) << run.errors;
        EXPECT_NE(run.errors.find("(kvtdiag /? shows the usage)\n"), std::string::npos)
            << run.errors;
        EXPECT_LE(LinesOf(run.errors)[0].size(), CONSOLE_LINE) << run.errors;
        ExpectAnEmptyFolder(folder);
    }
}

// Every form of the question, among other options, after the files and in
// place of a value too: the usage on standard output, one use a line, each
// with its meaning beside it, and every option among them, then what holds
// for all (wildcards, the options' order, /save with a table, the exit
// statuses), within a console's 80 columns.
TEST(ReaderRun, AskedForHelpPrintsUsage)
{
    const std::string usage = Usage();
    const std::vector<std::string> lines = LinesOf(usage);
    ASSERT_GE(lines.size(), 6u) << usage;
    EXPECT_TRUE(StartsWith(usage, "usage: kvtdiag FILE...")) << usage;
    std::size_t uses = 0;
    while (uses < lines.size() &&
           (StartsWith(lines[uses], "usage: kvtdiag ") || StartsWith(lines[uses], "       kvtdiag "))) {
        const std::string &line = lines[uses++];
        const std::size_t gap = line.find("  ", 15);
        EXPECT_TRUE(gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
            << "no meaning beside the use: " << line;
    }
    EXPECT_GE(uses, 6u) << usage;
    for (const std::string &line : lines) {
        EXPECT_LE(line.size(), CONSOLE_LINE) << line;
    }
    for (const char *option : {"/csv", "/xlsx", "/cards", "/save", "/version", "/?"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
    std::string notes;
    for (std::size_t i = uses; i < lines.size(); ++i) {
        notes += lines[i] + " ";
    }
    for (const char *said : {"wildcards", "*.dat", "/save goes with /csv or /xlsx",
                             "Exit status: 0 ", ", 1 ", ", 2 a mistake in the arguments"}) {
        EXPECT_NE(notes.find(said), std::string::npos) << "the usage does not say " << said;
    }
    for (const wchar_t *arguments :
         {L"/?", L"/help", L"-h", L"-?", L"--help", L"/HELP", L"/csv --help", L"/cards /?",
          L"a.dat /?", L"/xlsx t.xlsx a.dat -h", L"/cards /save /?", L"/frobnicate /?"}) {
        SCOPED_TRACE(Narrow(arguments));
        const READER_RUN run = RunReader(FreshTestFolder(TEST_WORK_ROOT), arguments);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_ALL_READ);
        EXPECT_EQ(run.output, usage);
        EXPECT_EQ(run.errors, "");
    }
}

// The version of the checkout's VERSION file.
TEST(ReaderRun, AskedForTheVersionPrintsIt)
{
    std::string version = ReadWholeFile(WindowsPathOf(VERSION_FILE));
    version = version.substr(0, version.find_first_of("\r\n"));
    ASSERT_NE(version, "");
    for (const wchar_t *arguments : {L"/version", L"--version", L"/VERSION"}) {
        SCOPED_TRACE(Narrow(arguments));
        const READER_RUN run = RunReader(FreshTestFolder(TEST_WORK_ROOT), arguments);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_ALL_READ);
        EXPECT_EQ(run.output, "kvtdiag " + version + "\n");
        EXPECT_EQ(run.errors, "");
    }
}

TEST(ReaderRun, ReportsEachFileInTurnAndNamesEachOneItRefuses)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    EepromWords foreign = RecoveredCardWords();
    foreign[0x02] = 0x6001;
    Seal(foreign);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\card 1.dat", RECOVERED));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\odd.dat", std::string(7, '\0')));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\long.dat", RECOVERED + "xy"));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\empty.dat", ""));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\folder.dat").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\card 2.dat", FileBytes(foreign, 20)));

    const READER_RUN run = RunReader(
        folder, L"\"card 1.dat\" missing.dat odd.dat long.dat empty.dat folder.dat NUL "
                L"\"card 2.dat\"");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(run.output, ReportFor("card 1.dat", RECOVERED) + ReportFor("empty.dat", "") +
                              ReportFor("card 2.dat", FileBytes(foreign, 20)));
    EXPECT_TRUE(run.outputBytes == WithCrLf(run.output)) << "a line does not end in CR LF";
    const std::vector<std::string> errors = LinesOf(run.errors);
    ASSERT_EQ(errors.size(), 5u) << run.errors;
    const char *const refused[][2] = {
        {"kvtdiag: missing.dat: ", "cannot be opened"},
        {"kvtdiag: odd.dat: ", "not a diagnostics file: its size, 7 bytes, is odd"},
        {"kvtdiag: long.dat: ", "not a diagnostics file: larger than 258 bytes"},
        {"kvtdiag: folder.dat: ", "cannot be opened"},
        {"kvtdiag: NUL: ", "not a diagnostics file: not a file on a disk"},
    };
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_TRUE(StartsWith(errors[i], std::string(refused[i][0]) + refused[i][1]))
            << errors[i];
    }
}

TEST(ReaderRun, SucceedsWhenEveryFileIsRead)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", RECOVERED));
    const READER_RUN run = RunReader(folder, L"a.dat a.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ);
    EXPECT_EQ(run.output, ReportFor("a.dat", RECOVERED) + ReportFor("a.dat", RECOVERED));
    EXPECT_EQ(run.errors, "");
}

TEST(ReaderRun, FailsWhenTheReportsCannotBeWritten)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", RECOVERED));
    const std::wstring fullDisk = WindowsPathOf(FULL_DISK_FOLDER);
    ASSERT_TRUE(FileExists(fullDisk))
        << "the full_disk fixture of the device tests makes this folder: run the tests by ctest";
    const READER_RUN run = RunReader(folder, L"a.dat", fullDisk + L"\\kvt_diagnostics_data.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(run.errors, "kvtdiag: the reports could not all be written\n");
}

// The runtime keeps what goes to a pipe, as to a file on a disk, until its
// buffer fills: one short report reaches the pipe, whose reader has gone,
// only at the final flush, as the last part of a run's reports reaches a
// full disk.
TEST(ReaderRun, FailsWhenTheReportsCannotBeFlushed)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", RECOVERED));
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE pipeReader = nullptr;
    HANDLE pipeWriter = nullptr;
    ASSERT_TRUE(CreatePipe(&pipeReader, &pipeWriter, &inheritable, 0))
        << LastErrorText("creating the pipe");
    CloseHandle(pipeReader);
    const READER_RUN run = RunReader(folder, L"a.dat", std::wstring(), pipeWriter);
    CloseHandle(pipeWriter);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(run.errors, "kvtdiag: the reports could not all be written\n");
}

// As cmd leaves them: the files a pattern matches, in the order the system
// lists them, named with the pattern's folder part; never a folder.
TEST(ReaderRun, ReadsTheFilesAWildcardMatches)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\in").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\in\\folder.dat").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\in\\a.dat", RECOVERED));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\in\\b.dat", FileBytes(RecoveredCardWords(), 3)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\in\\c.txt", RECOVERED));

    const READER_RUN run = RunReader(folder, L"in\\?.dat none*.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    const std::string a = ReportFor("in\\a.dat", RECOVERED);
    const std::string b = ReportFor("in\\b.dat", FileBytes(RecoveredCardWords(), 3));
    EXPECT_TRUE(run.output == a + b || run.output == b + a) << run.output;
    EXPECT_EQ(run.errors, "kvtdiag: none*.dat: no file matches\n");
}

// A file or, its name ending in a backslash, a folder of the run's folder.
struct FolderEntry {
    const wchar_t *name;
    std::string bytes;
};

struct PatternCase {
    const char *name;
    std::vector<FolderEntry> entries;  // made in this order
    const wchar_t *arguments;
    DWORD exitCode;
    // The one file reported, named as the reader names it: a single report
    // leaves the order the system lists its matches in aside.
    std::string reportedName;
    std::string reportedBytes;
    std::vector<std::string> refusals;  // the start of each line on standard error
};

class PatternRun : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternRun, ReportsTheFilesItMatchesAndFailsOnAnyRefusal)
{
    const PatternCase &c = GetParam();
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    for (const FolderEntry &entry : c.entries) {
        const std::wstring path = folder + L"\\" + entry.name;
        if (path.back() == L'\\') {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << Narrow(path);
        } else {
            ASSERT_TRUE(WriteWholeFile(path, entry.bytes)) << Narrow(path);
        }
    }
    const READER_RUN run = RunReader(folder, c.arguments);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(run.output, ReportFor(c.reportedName, c.reportedBytes));
    const std::vector<std::string> errors = LinesOf(run.errors);
    ASSERT_EQ(errors.size(), c.refusals.size()) << run.errors;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        EXPECT_TRUE(StartsWith(errors[i], c.refusals[i])) << errors[i];
    }
}

const std::string ODD_SIZED(7, '\0');
const std::string ODD_REFUSAL = "not a diagnostics file: its size, 7 bytes, is odd";

std::string OtherCard()
{
    EepromWords words = RecoveredCardWords();
    words[0x02] = 0x6001;
    Seal(words);
    return FileBytes(words, 129);
}

const PatternCase PATTERN_CASES[] = {
    // A refusal before a pattern stands, however well its matches read.
    {"MissingFileBeforeGoodMatches",
     {{L"in\\", ""}, {L"in\\a.dat", RECOVERED}},
     L"missing.dat in\\*.dat", EXIT_SOME_NOT_READ, "in\\a.dat", RECOVERED,
     {"kvtdiag: missing.dat: cannot be opened"}},
    {"OddFileBeforeGoodMatches",
     {{L"odd.dat", ODD_SIZED}, {L"in\\", ""}, {L"in\\a.dat", RECOVERED}},
     L"odd.dat in\\*.dat", EXIT_SOME_NOT_READ, "in\\a.dat", RECOVERED,
     {"kvtdiag: odd.dat: " + ODD_REFUSAL}},
    // A refused match stands too. In whichever order the system lists the
    // two, one of these cases has the good file read after the odd one.
    {"OddMatchThenGoodMatch",
     {{L"in\\", ""}, {L"in\\1.dat", ODD_SIZED}, {L"in\\2.dat", RECOVERED}},
     L"in\\*.dat", EXIT_SOME_NOT_READ, "in\\2.dat", RECOVERED,
     {"kvtdiag: in\\1.dat: " + ODD_REFUSAL}},
    {"GoodMatchThenOddMatch",
     {{L"in\\", ""}, {L"in\\1.dat", RECOVERED}, {L"in\\2.dat", ODD_SIZED}},
     L"in\\*.dat", EXIT_SOME_NOT_READ, "in\\1.dat", RECOVERED,
     {"kvtdiag: in\\2.dat: " + ODD_REFUSAL}},
    // "*" matches ".", ".." and every folder in it: none is a file.
    {"FoldersAmongTheMatches",
     {{L"in\\", ""}, {L"in\\sub\\", ""}, {L"in\\folder.dat\\", ""}, {L"in\\a.dat", RECOVERED}},
     L"in\\*", EXIT_ALL_READ, "in\\a.dat", RECOVERED, {}},
    // As PowerShell users write it; a file of the same name beside the
    // folder must not stand in for the match.
    {"ForwardSlashes",
     {{L"a.dat", OtherCard()}, {L"in\\", ""}, {L"in\\a.dat", RECOVERED}},
     L"in/*.dat", EXIT_ALL_READ, "in/a.dat", RECOVERED, {}},
};

INSTANTIATE_TEST_SUITE_P(Reader, PatternRun, testing::ValuesIn(PATTERN_CASES), CaseName());

// The name as given, whatever its letters: UTF-8 when the output is a file.
TEST(ReaderRun, NamesTheFileAsGiven)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::wstring name = L"Karte \x00e4\x20ac.dat";
    ASSERT_TRUE(WriteWholeFile(folder + L"\\" + name, RECOVERED));
    const READER_RUN run = RunReader(folder, L"\".\\" + name + L"\"");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    EXPECT_EQ(LinesOf(run.output).at(0), ".\\Karte \xc3\xa4\xe2\x82\xac.dat");
}

// Read-only and shared for reading: a file another program holds open for
// reading, and a read-only file, are read; the reader changes nothing.
TEST(ReaderRun, ReadsWithoutWritingAnything)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::wstring held = folder + L"\\held.dat";
    const std::wstring readOnly = folder + L"\\read-only.dat";
    ASSERT_TRUE(WriteWholeFile(held, RECOVERED));
    ASSERT_TRUE(WriteWholeFile(readOnly, RECOVERED));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << LastErrorText("opening the file to hold");
    FILETIME writtenBefore = {};
    GetFileTime(holder, nullptr, nullptr, &writtenBefore);

    const READER_RUN run = RunReader(folder, L"held.dat read-only.dat");
    FILETIME writtenAfter = {};
    GetFileTime(holder, nullptr, nullptr, &writtenAfter);
    CloseHandle(holder);
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    EXPECT_EQ(run.output, ReportFor("held.dat", RECOVERED) + ReportFor("read-only.dat", RECOVERED));
    EXPECT_EQ(ReadWholeFile(held), RECOVERED);
    EXPECT_EQ(CompareFileTime(&writtenBefore, &writtenAfter), 0);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> entries;
    do {
        entries.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    EXPECT_EQ(entries.size(), 4u) << "the folder holds more than ., .. and the two files";
}

// Thousands of files made to harm, a few hundred to a run, with files of
// refused sizes among them: every run ends by itself, every file gets its
// report or its line, and nothing is printed beyond them.
TEST(ReaderRun, ReadsHostileFilesToTheirEnd)
{
    const unsigned RUNS = 10;
    const unsigned FILES_PER_RUN = 250;
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    HostileRandom random(1218);
    for (unsigned run = 0; run < RUNS; ++run) {
        std::wstring arguments;
        std::size_t refusedFiles = 0;
        for (unsigned i = 0; i < FILES_PER_RUN; ++i) {
            std::string bytes = HostileDump(random);
            if (i % 50 == 7) {
                bytes += i % 100 == 7 ? std::string(1, 'x') : std::string(1000, 'x');
                ++refusedFiles;
            }
            const std::wstring name = std::to_wstring(run * FILES_PER_RUN + i) + L".dat";
            ASSERT_TRUE(WriteWholeFile(folder + L"\\" + name, bytes));
            arguments += name + L" ";
        }
        const READER_RUN result = RunReader(folder, arguments);
        ASSERT_TRUE(result.ended) << "run " << run << " did not end";
        EXPECT_EQ(result.exitCode, refusedFiles > 0 ? EXIT_SOME_NOT_READ : EXIT_ALL_READ);
        EXPECT_LT(result.output.size(), FILES_PER_RUN * REPORT_CAPACITY);
        std::size_t verdicts = 0;
        for (const std::string &line : LinesOf(result.output)) {
            verdicts += StartsWith(line, "Verdict: ") ? 1 : 0;
        }
        EXPECT_EQ(verdicts, FILES_PER_RUN - refusedFiles) << "run " << run;
        EXPECT_EQ(LinesOf(result.errors).size(), refusedFiles) << result.errors;
    }
}

}  // namespace
