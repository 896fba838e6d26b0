// kvtdiag /xlsx: the table as a workbook, and what becomes of the file when
// it cannot be written. What the workbook holds is read back by readers the
// project does not write (check_workbook.py, with openpyxl and with
// LibreOffice Calc), from the folder WorkbookForReaders leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "case_name.h"
#include "crafted_dump.h"
#include "published_dumps.h"
#include "reader_process.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_text.h"
#include "recovery_expectation.h"
#include "workbook_reading.h"
#include "xlsx_workbook.h"

namespace {

const char TEMPORARY_SUFFIX[] = ".kvtdiag.tmp";

std::string PublishedDumpFile(const char *rows)
{
    EepromWords words = WordsOfHexRows(rows);
    words.push_back(0xFFFF);
    return FileBytes(words, words.size());
}

// A sound card whose three strings are these, one after the other.
std::string CardWithStrings(const std::u16string &manufacturer, const std::u16string &description,
                            const std::u16string &serialNumber)
{
    EepromWords words = RecoveredCardWords();
    std::size_t at = 0xA0;
    const std::u16string *strings[] = {&manufacturer, &description, &serialNumber};
    for (std::size_t i = 0; i < 3; ++i) {
        PutString(words, 0x07 + i, at, *strings[i]);
        at += 2 + 2 * strings[i]->size();
    }
    Seal(words);
    return FileBytes(words, 129);
}

struct ReturnedFile {
    const wchar_t *name;
    std::string bytes;
};

// The published dumps and crafted ones, with values and names that a
// spreadsheet would take for something else, and a refused file among them.
const ReturnedFile RETURNS[] = {
    {L"ft240x.dat", PublishedDumpFile(SQ50_FT240X)},
    {L"ft231x.dat", PublishedDumpFile(LC231X_FT231X)},
    {L"numbers.dat", CardWithStrings(u"Varnhelm", u"1E5", u"00123")},
    {L"dates.dat", CardWithStrings(u"TRUE", u"2024-01-02", u"12345678901234567890")},
    {L"formula.dat", CardWithStrings(u"=1+1", u"a;b, \"c\"", u"Gr\u00fc\u00dfe \u20ac")},
    {L"more.dat", CardWithStrings(u"1/2", u"Jan 5", u"FALSE")},
    {L"odd.dat", std::string(7, '\0')},
    {L"2024-01-02", FileBytes(RecoveredCardWords(), 129)},
    {L"semi;colon.dat", FileBytes(RecoveredCardWords(), 20)},
    {L"=1+1.dat", std::string()},
    {L" blank first.dat", FileBytes(RecoveredCardWords(), 129)},
    {L"_x0041_.dat", FileBytes(RecoveredCardWords(), 129)},
    {L"Karte \x00e4\x20ac.dat", FileBytes(RecoveredCardWords(), 129)},
};
// In the CSV, as the report writes them.
const char *const CRAFTED_VALUES[] = {
    ",1003050005482,", ",1E5,00123,", ",TRUE,2024-01-02,12345678901234567890,",
    ",'=1+1,\"a;b, \\\"\"c\\\"\"\",Gr\\u00fc\\u00dfe \\u20ac,", ",1/2,Jan 5,FALSE,",
};

// Every file but the last, and that one by a wildcard.
std::wstring ReturnsArguments()
{
    std::wstring arguments;
    for (const ReturnedFile &file : RETURNS) {
        if (&file != &RETURNS[_countof(RETURNS) - 1]) {
            arguments += L" \"" + std::wstring(file.name) + L"\"";
        }
    }
    return arguments + L" Karte*.dat";
}

// Leaves returns.xlsx and returns.csv, from the same files, for the
// readers; a workbook written twice is the same bytes.
TEST(WorkbookForReaders, WritesTheRowsOfTheTable)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    for (const ReturnedFile &file : RETURNS) {
        ASSERT_TRUE(WriteWholeFile(folder + L"\\" + file.name, file.bytes)) << Narrow(file.name);
    }
    const READER_RUN csv = RunReader(folder, L"/csv" + ReturnsArguments());
    ASSERT_TRUE(csv.ended);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\returns.csv", csv.outputBytes));
    for (const char *value : CRAFTED_VALUES) {
        EXPECT_NE(csv.outputBytes.find(value), std::string::npos) << value;
    }

    const READER_RUN workbook = RunReader(folder, L"/xlsx returns.xlsx" + ReturnsArguments());
    ASSERT_TRUE(workbook.ended);
    EXPECT_EQ(workbook.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(workbook.exitCode, csv.exitCode);
    EXPECT_EQ(workbook.output, "");
    EXPECT_EQ(workbook.errors, csv.errors);
    EXPECT_TRUE(StartsWith(workbook.errors, "kvtdiag: odd.dat: ")) << workbook.errors;
    EXPECT_EQ(LinesOf(workbook.errors).size(), 1u) << workbook.errors;
    const std::string bytes = ReadWholeFile(folder + L"\\returns.xlsx");
    EXPECT_TRUE(StartsWith(bytes, "PK\x03\x04")) << "no ZIP archive";

    const READER_RUN again = RunReader(folder, L"/xlsx again.xlsx" + ReturnsArguments());
    ASSERT_TRUE(again.ended);
    EXPECT_EQ(again.exitCode, workbook.exitCode);
    EXPECT_TRUE(ReadWholeFile(folder + L"\\again.xlsx") == bytes)
        << "two runs over the same files wrote different bytes";
    EXPECT_FALSE(FileExists(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)));
}

// A workbook from before is replaced only by a complete one; a run that
// every file reads in succeeds.
TEST(Workbook, ReplacesAnEarlierWorkbookOnceComplete)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::string card = FileBytes(RecoveredCardWords(), 129);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", card));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\b.dat", card));
    const READER_RUN one = RunReader(folder, L"/xlsx one.xlsx a.dat");
    ASSERT_TRUE(one.ended);
    EXPECT_EQ(one.exitCode, EXIT_ALL_READ) << one.errors;
    const READER_RUN two = RunReader(folder, L"/XLSX one.XLSX a.dat b.dat");
    ASSERT_TRUE(two.ended);
    EXPECT_EQ(two.exitCode, EXIT_ALL_READ) << two.errors;
    EXPECT_EQ(two.errors, "");
    const std::string replaced = ReadWholeFile(folder + L"\\one.xlsx");
    EXPECT_GT(replaced.size(), 0u);
    const READER_RUN fresh = RunReader(folder, L"/xlsx two.xlsx a.dat b.dat");
    ASSERT_TRUE(fresh.ended);
    EXPECT_TRUE(ReadWholeFile(folder + L"\\two.xlsx") == replaced)
        << "the earlier workbook was not replaced by the new one";
}

// A temporary file longer than the workbook, left by a run that was ended
// before its move: it is left as it was (it may be a link to another file),
// and the new workbook is the same bytes as one made without it.
TEST(Workbook, WritesBesideTheTemporaryFileOfARunThatWasEnded)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::string leftover(256 * 1024, 'x');
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", FileBytes(RecoveredCardWords(), 129)));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX), leftover));
    const READER_RUN run = RunReader(folder, L"/xlsx returns.xlsx a.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    const READER_RUN clean = RunReader(folder, L"/xlsx clean.xlsx a.dat");
    ASSERT_TRUE(clean.ended);
    EXPECT_TRUE(ReadWholeFile(folder + L"\\returns.xlsx") == ReadWholeFile(folder + L"\\clean.xlsx"))
        << "the workbook is not the one a run without the leftover writes";
    EXPECT_TRUE(ReadWholeFile(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)) == leftover)
        << "the leftover was changed";
    EXPECT_FALSE(FileExists(folder + L"\\returns.xlsx.kvtdiag.2.tmp"));
}

// kvtdiag /xlsx TABLE PATTERN, the pattern among the workbook's own files:
// it stands for every file but the workbook from before and the run's own
// temporary file, whatever folder part both are given with.
struct WildcardCase {
    const char *name;
    const wchar_t *folder;  // of the returns, under the test's; empty: its own
    const wchar_t *table;
    const wchar_t *pattern;
    const wchar_t *filesPattern;  // the same files, none of the workbook's
};

class WorkbookOverAWildcard : public testing::TestWithParam<WildcardCase> {};

TEST_P(WorkbookOverAWildcard, ReadsEveryFileButTheWorkbooksOwn)
{
    const WildcardCase &c = GetParam();
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::wstring returns = *c.folder == L'\0' ? folder : folder + L"\\" + c.folder;
    CreateDirectoryW(returns.c_str(), nullptr);
    const std::string card = FileBytes(RecoveredCardWords(), 129);
    ASSERT_TRUE(WriteWholeFile(returns + L"\\a.dat", card));
    ASSERT_TRUE(WriteWholeFile(returns + L"\\b.dat", card));
    const READER_RUN earlier = RunReader(folder, L"/xlsx " + std::wstring(c.table) + L" " + c.pattern);
    ASSERT_TRUE(earlier.ended);
    EXPECT_EQ(earlier.exitCode, EXIT_ALL_READ) << earlier.errors;
    const READER_RUN run = RunReader(folder, L"/xlsx " + std::wstring(c.table) + L" " + c.pattern);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    EXPECT_EQ(run.errors, "");
    const READER_RUN files = RunReader(folder, L"/xlsx files.xlsx " + std::wstring(c.filesPattern));
    ASSERT_TRUE(files.ended);
    EXPECT_TRUE(ReadWholeFile(folder + L"\\" + c.table) == ReadWholeFile(folder + L"\\files.xlsx"))
        << "the workbook over the pattern does not hold the rows of the files alone";
}

const WildcardCase WILDCARD_CASES[] = {
    {"InTheReturnsFolder", L"", L"returns.xlsx", L"*", L"*.dat"},
    {"WithAFolderPart", L"returns", L"returns\\returns.xlsx", L"returns/*", L"returns/*.dat"},
};

INSTANTIATE_TEST_SUITE_P(Reader, WorkbookOverAWildcard, testing::ValuesIn(WILDCARD_CASES),
                         CaseName());

// A link among a pattern's matches that stands for one of the workbook's
// own files under a name of its own, which the folder's listing shows as a
// file of that size: left out too. The earlier table is a diagnostics
// file's bytes, so that only its size tells its hard link from the files.
struct LinkCase {
    const char *name;
    bool symbolicLinkToTheTemporaryFile;  // linked.dat, in the fixture's folder
};

class WorkbookOverALink : public testing::TestWithParam<LinkCase> {};

TEST_P(WorkbookOverALink, LeavesOutTheLink)
{
    const LinkCase &c = GetParam();
    const std::string card = FileBytes(RecoveredCardWords(), 129);
    std::wstring folder;
    if (c.symbolicLinkToTheTemporaryFile) {
        folder = WindowsPathOf(LINKED_WORKBOOK_FOLDER);
        ASSERT_TRUE(FileExists(folder)) << "the kvtdiag.linked_files fixture makes this "
                                           "folder: run the tests by ctest";
        DeleteFileW((folder + L"\\returns.xlsx").c_str());
    } else {
        folder = FreshTestFolder(TEST_WORK_ROOT, c.name);
        ASSERT_TRUE(WriteWholeFile(folder + L"\\returns.xlsx", card));
        ASSERT_TRUE(CreateHardLinkW((folder + L"\\copy.dat").c_str(),
                                    (folder + L"\\returns.xlsx").c_str(), nullptr))
            << LastErrorText("CreateHardLinkW");
    }
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", card));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\b.dat", card));
    const READER_RUN run = RunReader(folder, L"/xlsx returns.xlsx *.dat");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
    EXPECT_EQ(run.errors, "");
    const READER_RUN files = RunReader(folder, L"/xlsx files.xlsx a.dat b.dat");
    ASSERT_TRUE(files.ended);
    EXPECT_TRUE(ReadWholeFile(folder + L"\\returns.xlsx") ==
                ReadWholeFile(folder + L"\\files.xlsx"))
        << "the workbook over the pattern does not hold the rows of a.dat and b.dat alone";
}

const LinkCase LINK_CASES[] = {
    {"HardLinkToTheEarlierTable", false},
    {"SymbolicLinkToTheTemporaryFile", true},
};

INSTANTIATE_TEST_SUITE_P(Reader, WorkbookOverALink, testing::ValuesIn(LINK_CASES), CaseName());

// Named as an input, the workbook and its temporary file are refused.
TEST(Workbook, RefusesItsOwnFilesNamedAsInputs)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", FileBytes(RecoveredCardWords(), 129)));
    const READER_RUN earlier = RunReader(folder, L"/xlsx returns.xlsx a.dat");
    ASSERT_TRUE(earlier.ended);
    ASSERT_EQ(earlier.exitCode, EXIT_ALL_READ) << earlier.errors;
    const wchar_t *const inputs[] = {L"returns.xlsx", L"returns.xlsx.kvtdiag.tmp"};
    for (const wchar_t *input : inputs) {
        const READER_RUN run = RunReader(folder, L"/xlsx returns.xlsx a.dat " + std::wstring(input));
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ) << Narrow(input);
        EXPECT_TRUE(StartsWith(run.errors, "kvtdiag: " + Narrow(input) + ": ")) << run.errors;
        EXPECT_EQ(LinesOf(run.errors).size(), 1u) << run.errors;
    }
}

// A run that reads no file (a mistyped folder, only files refused or
// missing, a pattern whose only matches are the workbook's own files)
// leaves the workbook from before as it was, and fails.
struct NoFileCase {
    const char *name;
    const wchar_t *inputs;
    std::vector<std::string> errors;  // the lines on standard error
};

class WorkbookOfNoFile : public testing::TestWithParam<NoFileCase> {};

TEST_P(WorkbookOfNoFile, LeavesTheEarlierOneAsItWas)
{
    const NoFileCase &c = GetParam();
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::string earlier = "an earlier workbook";
    ASSERT_TRUE(WriteWholeFile(folder + L"\\returns.xlsx", earlier));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\odd.dat", std::string(7, '\0')));
    const READER_RUN run = RunReader(folder, L"/xlsx returns.xlsx " + std::wstring(c.inputs));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    const std::vector<std::string> errors = LinesOf(run.errors);
    ASSERT_EQ(errors.size(), c.errors.size() + 1) << run.errors;
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
        EXPECT_TRUE(StartsWith(errors[i], c.errors[i])) << errors[i];
    }
    EXPECT_EQ(errors.back(), "kvtdiag: returns.xlsx: not written: no file was read");
    EXPECT_EQ(ReadWholeFile(folder + L"\\returns.xlsx"), earlier);
    EXPECT_FALSE(FileExists(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)));
}

const NoFileCase NO_FILE_CASES[] = {
    {"MistypedFolder", L"retruns\\*.dat", {"kvtdiag: retruns\\*.dat: no file matches"}},
    {"OnlyARefusedFile", L"odd.dat", {"kvtdiag: odd.dat: not a diagnostics file"}},
    {"OnlyAMissingFile", L"missing.dat", {"kvtdiag: missing.dat: cannot be opened"}},
    {"OnlyTheWorkbooksOwnFilesMatch", L"*.xlsx*", {"kvtdiag: *.xlsx*: no file matches"}},
};

INSTANTIATE_TEST_SUITE_P(Reader, WorkbookOfNoFile, testing::ValuesIn(NO_FILE_CASES), CaseName());

// A name as long as Windows takes (255 characters with the temporary
// file's suffix passes that) makes a workbook all the same.
TEST(Workbook, TakesATableNameAsLongAsWindowsTakes)
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", FileBytes(RecoveredCardWords(), 129)));
    for (const std::size_t length : {243u, 245u, 255u}) {
        SCOPED_TRACE(length);
        const std::wstring table = std::wstring(length - 5, L'r') + L".xlsx";
        const READER_RUN run = RunReader(folder, L"/xlsx " + table + L" a.dat");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(StartsWith(ReadWholeFile(folder + L"\\" + table), "PK\x03\x04"));
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*.tmp").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file left: " << Narrow(found.cFileName);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
        }
    }
}

// A temporary file left under the workbook's temporary name that is a hard
// or a symbolic link to a diagnostics file (made on the Linux side, in the
// folders of the test's fixture): the workbook is written under a fresh
// temporary name, the link and the diagnostics file left as they were.
TEST(Workbook, NeverWritesThroughALeftoverTemporaryFile)
{
    const std::string card = FileBytes(RecoveredCardWords(), 129);
    for (const char *link : {"hard-link", "symbolic-link"}) {
        SCOPED_TRACE(link);
        const std::wstring folder = WindowsPathOf(LINKED_TEMPORARY_FOLDER) + L"\\" + Widen(link);
        ASSERT_TRUE(FileExists(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)))
            << "the kvtdiag.linked_files fixture makes this folder: run the tests by ctest";
        ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", card));
        ASSERT_EQ(ReadWholeFile(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)), card)
            << "the temporary name is no link to a.dat";
        const READER_RUN run = RunReader(folder, L"/xlsx returns.xlsx a.dat");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, EXIT_ALL_READ) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(ReadWholeFile(folder + L"\\a.dat"), card) << "the diagnostics file was changed";
        EXPECT_EQ(ReadWholeFile(folder + L"\\returns.xlsx" + Widen(TEMPORARY_SUFFIX)), card)
            << "the link was changed";
        EXPECT_TRUE(StartsWith(ReadWholeFile(folder + L"\\returns.xlsx"), "PK\x03\x04"));
        EXPECT_FALSE(FileExists(folder + L"\\returns.xlsx.kvtdiag.2.tmp"));
    }
}

// A workbook that cannot be written, in the test's folder under the name
// given. A disk that takes no more is the workbook file's own test's: the
// temporary file is made new, never opened through a link to a full disk.
struct FailureCase {
    const char *name;
    const wchar_t *table;
    bool earlierWorkbook;  // a TABLE.xlsx from before, which must stay as it was
    bool heldOpen;         // by another program, as Excel holds a workbook it shows
    const char *reason;
};

class WorkbookFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(WorkbookFailure, LeavesNoWorkbookAndTheEarlierOneAsItWas)
{
    const FailureCase &c = GetParam();
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    const std::wstring table = folder + L"\\" + c.table;
    const std::string earlier = "an earlier workbook";
    if (std::wstring(c.table) == L"folder.xlsx") {
        ASSERT_TRUE(CreateDirectoryW(table.c_str(), nullptr));
    }
    if (c.earlierWorkbook) {
        ASSERT_TRUE(WriteWholeFile(table, earlier));
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.heldOpen) {
        holder = CreateFileW(table.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << LastErrorText("holding the workbook open");
    }
    ASSERT_TRUE(WriteWholeFile(folder + L"\\a.dat", FileBytes(RecoveredCardWords(), 129)));

    const READER_RUN run = RunReader(folder, L"/xlsx \"" + table + L"\" a.dat");
    if (holder != INVALID_HANDLE_VALUE) {
        CloseHandle(holder);
    }
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, EXIT_SOME_NOT_READ);
    EXPECT_EQ(run.output, "");
    ASSERT_EQ(LinesOf(run.errors).size(), 1u) << run.errors;
    EXPECT_TRUE(StartsWith(run.errors, "kvtdiag: " + Narrow(table) + ": not written: " +
                                           c.reason))
        << run.errors;
    if (c.earlierWorkbook) {
        EXPECT_EQ(ReadWholeFile(table), earlier);
        DeleteFileW(table.c_str());
    } else if (std::wstring(c.table) != L"folder.xlsx") {
        EXPECT_FALSE(FileExists(table));
    }
    EXPECT_FALSE(FileExists(table + Widen(TEMPORARY_SUFFIX)));
}

const FailureCase FAILURE_CASES[] = {
    {"FolderOfThatName", L"folder.xlsx", false, false, "a folder has that name"},
    {"HeldOpenByAnotherProgram", L"returns.xlsx", true, true,
     "cannot replace the file of that name"},
    {"NoSuchFolder", L"missing\\returns.xlsx", false, false,
     "its temporary file cannot be made"},
};

INSTANTIATE_TEST_SUITE_P(Reader, WorkbookFailure, testing::ValuesIn(FAILURE_CASES), CaseName());

// Counts what a workbook writes, and holds none of it.
bool Count(void *context, const char *, std::size_t length)
{
    *static_cast<std::uint64_t *>(context) += length;
    return true;
}

bool CheckPatch(void *context, std::uint32_t offset, const char *, std::size_t length)
{
    return offset + length <= *static_cast<std::uint64_t *>(context);
}

// A sheet holds 1,048,576 rows: the header and one a file, up to the last
// one; beyond that the workbook fails rather than lose a row.
TEST(WorkbookWriter, StopsAtTheRowsASheetHas)
{
    static TABLE_ROW row;
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        row.values[column] = "1";
        row.lengths[column] = 1;
    }
    for (const std::uint32_t files : {WORKBOOK_MAX_ROWS - 1, WORKBOOK_MAX_ROWS}) {
        std::uint64_t written = 0;
        static WORKBOOK book;
        StartWorkbook(book, {Count, CheckPatch, &written});
        for (std::uint32_t file = 0; file < files; ++file) {
            AddWorkbookRow(book, row);
        }
        EXPECT_EQ(FinishWorkbook(book),
                  files < WORKBOOK_MAX_ROWS ? WORKBOOK_SOUND : WORKBOOK_TOO_MANY_ROWS)
            << files << " files";
    }
}

// Keeps what a workbook writes, patches and all.
bool Keep(void *context, const char *bytes, std::size_t length)
{
    static_cast<std::string *>(context)->append(bytes, length);
    return true;
}

bool KeepPatch(void *context, std::uint32_t offset, const char *bytes, std::size_t length)
{
    auto &kept = *static_cast<std::string *>(context);
    if (offset + length > kept.size()) {
        return false;
    }
    kept.replace(offset, length, bytes, length);
    return true;
}

// The sheet of a workbook of one row, whose every text cell holds `text`;
// empty when it does not inflate.
std::string SheetOfOneRow(const std::string &text)
{
    static TABLE_ROW row;
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        const bool words = column == TABLE_WORDS_COLUMN;
        row.values[column] = words ? "129" : text.data();
        row.lengths[column] = words ? 3 : text.size();
    }
    std::string kept;
    static WORKBOOK book;
    StartWorkbook(book, {Keep, KeepPatch, &kept});
    AddWorkbookRow(book, row);
    EXPECT_EQ(FinishWorkbook(book), WORKBOOK_SOUND);
    return SheetOfWorkbook(kept);
}

// A reader decodes every "_xHHHH_" of the sheet, also where the closing "_"
// is the start of the next character's own escape: such a "_x" is itself
// escaped, so that the cell reads as the text.
TEST(WorkbookWriter, EscapesAnUnderscoreThatTheNextEscapeWouldClose)
{
    struct Case {
        std::string text;
        const char *written;
    };
    const Case cases[] = {
        {"_x0041\x01", "_x005F_x0041_x0001_"},
        {std::string("_x0cbf\0\0", 8), "_x005F_x0cbf_x0000__x0000_"},
        {"_x0041_", "_x005F_x0041_"},
        {"_x0041a", "_x0041a"},
        {"_x0041\t", "_x0041\t"},
    };
    for (const Case &c : cases) {
        const std::string sheet = SheetOfOneRow(c.text);
        ASSERT_NE(sheet, "") << "the sheet does not inflate";
        EXPECT_NE(sheet.find(std::string(">") + c.written + "</t>"), std::string::npos)
            << "the text " << testing::PrintToString(c.text) << " is not written " << c.written;
    }
}

// A batch of 10,000 returns makes a workbook small enough to mail, whose
// sheet inflates to its size and checksum.
TEST(WorkbookWriter, KeepsTenThousandReturnsUnderAMegabyte)
{
    static RECOVERY_EXPECTATION expected;
    ASSERT_TRUE(MakeRecoveryExpectation(expected));
    static DECODED_EEPROM eeprom;
    static TABLE_ROW row;
    static WORKBOOK book;
    std::string kept;
    StartWorkbook(book, {Keep, KeepPatch, &kept});
    for (unsigned i = 0; i < 10000; ++i) {
        const std::string bytes = ReturnedCardFile(i);
        const std::string name = "returns\\card-" + std::to_string(100000 + i) + ".dat";
        DecodeDiagnosticsWords(reinterpret_cast<const unsigned char *>(bytes.data()),
                               bytes.size(), eeprom);
        FormatTableRow(name.data(), name.size(), eeprom, expected, row);
        AddWorkbookRow(book, row);
    }
    ASSERT_EQ(FinishWorkbook(book), WORKBOOK_SOUND);
    FreeRecoveryExpectation(expected);
    EXPECT_LT(kept.size(), 1000u * 1000u);
    const std::string sheet = SheetOfWorkbook(kept);
    EXPECT_GT(sheet.size(), 10u * kept.size()) << "the sheet does not inflate, or was not deflated";
    EXPECT_NE(sheet.find("<row r=\"10001\">"), std::string::npos);
}

// A column is as wide as its text's characters, however many bytes of
// UTF-8 each takes.
TEST(WorkbookWriter, MakesAColumnAsWideAsItsCharacters)
{
    std::string ascii;
    std::string twoBytes;
    std::string threeBytes;
    for (int i = 0; i < 30; ++i) {
        ascii += "e";
        twoBytes += "\xc3\xa9";        // U+00E9
        threeBytes += "\xe2\x82\xac";  // U+20AC
    }
    const auto columns = [](const std::string &text) {
        const std::string sheet = SheetOfOneRow(text);
        const std::size_t start = sheet.find("<cols>");
        return start == std::string::npos ? std::string()
                                          : sheet.substr(start, sheet.find("</cols>") - start);
    };
    const std::string widths = columns(ascii);
    ASSERT_NE(widths, "") << "no columns' widths";
    EXPECT_EQ(columns(twoBytes), widths);
    EXPECT_EQ(columns(threeBytes), widths);
}

// A reader keeps the blanks at either end of a cell's text only when the
// text says so.
TEST(WorkbookWriter, KeepsTheBlanksAtEitherEnd)
{
    struct Case {
        const char *text;
        bool preserved;
    };
    const Case cases[] = {
        {" first", true}, {"last ", true}, {"\tboth\n", true}, {"in between", false}, {"x", false},
    };
    for (const Case &c : cases) {
        const std::string opening = c.preserved ? "<t xml:space=\"preserve\">" : "<t>";
        EXPECT_NE(SheetOfOneRow(c.text).find(opening + c.text + "</t>"), std::string::npos)
            << testing::PrintToString(c.text) << " is not written after " << opening;
    }
}

}  // namespace
