// kvtdiag FILE...: reports on each diagnostics file in the order given, a
// name with wildcards standing for the files it matches. kvtdiag /csv
// FILE...: one CSV table of them instead, a row a file; kvtdiag /xlsx
// TABLE.xlsx FILE...: the same table as a workbook. kvtdiag /cards [/csv |
// /xlsx TABLE.xlsx] [/save FOLDER]: the same of the attached cards, read in
// place, each read whole also kept in FOLDER as a diagnostics file. It only
// reads the cards. A file that is not a diagnostics file, or a card that
// cannot be read whole, gets one line on standard error, and the run the
// exit status 1 once all are done; so do reports that could not be
// written. /? (or /help, -h, -?, --help) prints the usage, /version (or
// --version) the version. In a console window of its own it waits for a
// key before it ends, so that the window stays open to be read.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "attached_cards.h"
#include "build_settings.h"
#include "card_files.h"
#include "console_output.h"
#include "console_wait.h"
#include "csv_table.h"
#include "diagnostics_file_reading.h"
#include "eeprom_decoding.h"
#include "file_patterns.h"
#include "recovery_expectation.h"
#include "report_text.h"
#include "table_row.h"
#include "workbook_file.h"
#include "xlsx_workbook.h"

namespace {

const int EXIT_ALL_READ = 0;
const int EXIT_SOME_NOT_READ = 1;
const int EXIT_USAGE = 2;

// One use a line, with what it does.
const wchar_t USAGE[] =
    L"usage: kvtdiag FILE...                           a report on each file\n"
    L"       kvtdiag /csv FILE...                      one CSV table, a row a file\n"
    L"       kvtdiag /xlsx TABLE.xlsx FILE...          that table as a workbook\n"
    L"       kvtdiag /cards [/csv | /xlsx TABLE.xlsx]  the same of the attached cards\n"
    L"       kvtdiag /cards /save FOLDER ...           and each card kept in FOLDER\n"
    L"       kvtdiag /version                          which kvtdiag this is\n"
    L"       kvtdiag /?                                this help (also -h, --help)\n";
const wchar_t *const HELP_OPTIONS[] = {L"/?", L"/help", L"-h", L"-?", L"--help"};
const wchar_t *const VERSION_OPTIONS[] = {L"/version", L"--version"};
const wchar_t CSV_OPTION[] = L"/csv";
const wchar_t XLSX_OPTION[] = L"/xlsx";
const wchar_t CARDS_OPTION[] = L"/cards";
const wchar_t SAVE_OPTION[] = L"/save";
// What Excel opens as a workbook; anything else, a diagnostics file given
// first among others, say, is never overwritten.
const wchar_t WORKBOOK_EXTENSION[] = L".xlsx";

// Large, so kept out of the stack.
DIAGNOSTICS_FILE file;
DECODED_EEPROM eeprom;
REPORT_TEXT report;
TABLE_ROW values;
CSV_ROW row;
char nameUtf8[CSV_NAME_CAPACITY];
WORKBOOK_FILE workbookFile;
WORKBOOK workbook;

bool IsOneOf(const wchar_t *argument, const wchar_t *const *options, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (_wcsicmp(argument, options[i]) == 0) {
            return true;
        }
    }
    return false;
}

// What an option looks like; a file of such a name is given as .\-name.
bool LooksLikeAnOption(const wchar_t *argument)
{
    return (argument[0] == L'/' && argument[1] != L'/') || argument[0] == L'-';
}

// The argument after the option at `at`, which it takes; null when there
// is none.
const wchar_t *ValueOf(int argc, wchar_t **argv, int &at)
{
    return at + 1 < argc ? argv[++at] : nullptr;
}

// A mistake in the arguments: one line that says which, with the way to
// the usage.
int Misused(const wchar_t *what, const wchar_t *argument = nullptr)
{
    WriteWideText(stderr, L"kvtdiag: ");
    if (argument != nullptr) {
        WriteWideText(stderr, argument);
        WriteWideText(stderr, L": ");
    }
    WriteWideText(stderr, what);
    WriteWideText(stderr, L" (kvtdiag /? shows the usage)\n");
    return EXIT_USAGE;
}

void Refuse(const wchar_t *argument, const wchar_t *why)
{
    WriteWideText(stderr, L"kvtdiag: ");
    WriteWideText(stderr, argument);
    WriteWideText(stderr, L": ");
    WriteWideText(stderr, why);
    WriteWideText(stderr, L"\n");
}

// Reads and decodes the file; a file that is none is named on stderr.
bool Decode(const wchar_t *path)
{
    if (!ReadDiagnosticsFile(path, file)) {
        Refuse(path, file.refusal);
        return false;
    }
    DecodeDiagnosticsWords(file.bytes, file.size, eeprom);
    return true;
}

// The report on the words decoded, a file's or a card's, after the line
// that names them, which the caller has begun.
void WriteReport(const void *context)
{
    FormatDiagnosticsReport(eeprom, *static_cast<const RECOVERY_EXPECTATION *>(context), report);
    WriteAsciiText(stdout, "\n", 1);
    WriteAsciiText(stdout, report.text, report.length);
    WriteAsciiText(stdout, "\n", 1);
}

bool ReportOn(const wchar_t *path, const void *context)
{
    if (!Decode(path)) {
        return false;
    }
    WriteWideText(stdout, path);
    WriteReport(context);
    return true;
}

// The table's values for the file, in `values`.
bool MakeTableRow(const wchar_t *path, const void *context)
{
    if (!Decode(path)) {
        return false;
    }
    std::size_t nameLength = 0;
    // Every name the system can open fits.
    (void)Utf8Of(path, nameUtf8, sizeof nameUtf8, nameLength);
    FormatTableRow(nameUtf8, nameLength, eeprom,
                   *static_cast<const RECOVERY_EXPECTATION *>(context), values);
    return true;
}

bool AddRowFor(const wchar_t *path, const void *context)
{
    if (!MakeTableRow(path, context)) {
        return false;
    }
    FormatCsvRow(values, row);
    WriteUtf8Text(stdout, row.text, row.length);
    return true;
}

bool AddWorkbookRowFor(const wchar_t *path, const void *context)
{
    if (!MakeTableRow(path, context)) {
        return false;
    }
    AddWorkbookRow(workbook, values);
    return true;
}

bool NamesAWorkbook(const wchar_t *name)
{
    const std::size_t length = std::wcslen(name);
    const std::size_t extension = _countof(WORKBOOK_EXTENSION) - 1;
    return length > extension && _wcsicmp(name + length - extension, WORKBOOK_EXTENSION) == 0;
}

// A card's words, decoded as a file of them would be, for its report or its
// row, named as the card is.
void ReportOnCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
                  std::size_t size, const void *context)
{
    DecodeDiagnosticsWords(bytes, size, eeprom);
    WriteAsciiText(stdout, name, nameLength);
    WriteReport(context);
}

void MakeCardTableRow(const char *name, std::size_t nameLength, const unsigned char *bytes,
                      std::size_t size, const void *context)
{
    DecodeDiagnosticsWords(bytes, size, eeprom);
    FormatTableRow(name, nameLength, eeprom, *static_cast<const RECOVERY_EXPECTATION *>(context),
                   values);
}

void AddRowForCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
                   std::size_t size, const void *context)
{
    MakeCardTableRow(name, nameLength, bytes, size, context);
    FormatCsvRow(values, row);
    WriteUtf8Text(stdout, row.text, row.length);
}

void AddWorkbookRowForCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
                           std::size_t size, const void *context)
{
    MakeCardTableRow(name, nameLength, bytes, size, context);
    AddWorkbookRow(workbook, values);
}

// The rows carry their own CR LF, and a file or pipe gets the byte-order
// mark that tells a spreadsheet the table is UTF-8; a console shows text.
void StartCsvTable()
{
    if (!IsConsole(stdout)) {
        WriteBytesUnchanged(stdout);
        WriteAsciiText(stdout, CSV_BYTE_ORDER_MARK, sizeof CSV_BYTE_ORDER_MARK - 1);
    }
    FormatCsvHeader(row);
    WriteUtf8Text(stdout, row.text, row.length);
}

// `kvtdiag /xlsx returns.xlsx *` in the returns' folder: the pattern stands
// for every file but the workbook and its temporary file. Named as an input,
// either is still refused.
bool IsTheWorkbooksOwnFile(const LISTED_FILE &listed)
{
    return IsWorkbooksOwnFile(workbookFile, listed);
}

// Each file the arguments name, a pattern standing for its matches.
bool ReadFiles(int argc, wchar_t **argv, int firstFile, FILE_ACTION action, const void *context,
               FILE_EXCLUSION excluded)
{
    bool allRead = true;
    for (int i = firstFile; i < argc; ++i) {
        if (!HasWildcards(argv[i])) {
            allRead = action(argv[i], context) && allRead;
        } else if (ForEachMatchingFile(argv[i], action, context, allRead, excluded) == 0) {
            Refuse(argv[i], L"no file matches");
            allRead = false;
        }
    }
    return allRead;
}

int Run(int argc, wchar_t **argv)
{
    if (argc < 2) {
        WriteWideText(stderr, USAGE);
        return EXIT_USAGE;
    }
    // The options lead, in any order, /xlsx with its workbook's name and
    // /save with its folder; the files follow.
    bool csv = false;
    bool cards = false;
    bool xlsx = false;
    const wchar_t *table = nullptr;
    const wchar_t *saveFolder = nullptr;
    bool save = false;
    int firstFile = 1;
    for (; firstFile < argc; ++firstFile) {
        const wchar_t *option = argv[firstFile];
        if (IsOneOf(option, HELP_OPTIONS, _countof(HELP_OPTIONS))) {
            WriteWideText(stdout, USAGE);
            return EXIT_ALL_READ;
        }
        if (IsOneOf(option, VERSION_OPTIONS, _countof(VERSION_OPTIONS))) {
            const char version[] = "kvtdiag " VERSION_TEXT "\n";
            WriteAsciiText(stdout, version, sizeof version - 1);
            return EXIT_ALL_READ;
        }
        if (_wcsicmp(option, CSV_OPTION) == 0) {
            csv = true;
        } else if (_wcsicmp(option, CARDS_OPTION) == 0) {
            cards = true;
        } else if (_wcsicmp(option, XLSX_OPTION) == 0) {
            if (xlsx) {
                return Misused(L"given twice", option);
            }
            xlsx = true;
            table = ValueOf(argc, argv, firstFile);
        } else if (_wcsicmp(option, SAVE_OPTION) == 0) {
            if (save) {
                return Misused(L"given twice", option);
            }
            save = true;
            saveFolder = ValueOf(argc, argv, firstFile);
        } else if (LooksLikeAnOption(option)) {
            return Misused(L"no such option", option);
        } else {
            break;
        }
    }
    if (csv && xlsx) {
        return Misused(L"/csv and /xlsx make one table each: give one of them");
    }
    if (xlsx && (table == nullptr || !NamesAWorkbook(table))) {
        return Misused(L"/xlsx takes the workbook's name, ending in .xlsx, before the files");
    }
    if (save && !cards) {
        return Misused(L"/save keeps the attached cards: give it with /cards");
    }
    if (save && (saveFolder == nullptr || saveFolder[0] == L'\0')) {
        return Misused(L"/save takes the folder to keep the cards in");
    }
    if (cards && argc > firstFile) {
        return Misused(L"/cards reads the attached cards, not files");
    }
    if (!cards && argc == firstFile) {
        return Misused(L"no file to read");
    }
    // A folder that takes no file is found before any card is read.
    wchar_t failure[REFUSAL_CAPACITY];
    if (save && !CanSaveCardsIn(saveFolder, failure)) {
        Refuse(saveFolder, failure);
        return EXIT_SOME_NOT_READ;
    }
    RECOVERY_EXPECTATION expected = {};
    if (!MakeRecoveryExpectation(expected)) {
        WriteWideText(stderr, L"kvtdiag: out of memory\n");
        return EXIT_SOME_NOT_READ;
    }
    // Listed before the table begins, so that a machine without the
    // library or a card gets its one line and no table.
    ATTACHED_DEVICES devices = {};
    if (cards && !ListAttachedDevices(devices)) {
        FreeRecoveryExpectation(expected);
        return EXIT_SOME_NOT_READ;
    }
    if (xlsx && !CreateWorkbookFile(table, workbookFile)) {
        Refuse(table, workbookFile.failure);
        FreeAttachedDevices(devices);
        FreeRecoveryExpectation(expected);
        return EXIT_SOME_NOT_READ;
    }
    WriteInLargeBlocks(stdout);
    if (csv) {
        StartCsvTable();
    }
    if (xlsx) {
        StartWorkbook(workbook, OutputTo(workbookFile));
    }
    const bool allRead =
        cards ? ReadAttachedCards(devices,
                                  xlsx  ? AddWorkbookRowForCard
                                  : csv ? AddRowForCard
                                        : ReportOnCard,
                                  &expected, saveFolder)
              : ReadFiles(argc, argv, firstFile,
                          xlsx  ? AddWorkbookRowFor
                          : csv ? AddRowFor
                                : ReportOn,
                          &expected, xlsx ? IsTheWorkbooksOwnFile : nullptr);
    FreeAttachedDevices(devices);
    FreeRecoveryExpectation(expected);
    if (xlsx && !CompleteWorkbookFile(workbookFile, FinishWorkbook(workbook), table)) {
        Refuse(table, workbookFile.failure);
        return EXIT_SOME_NOT_READ;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        WriteWideText(stderr, csv ? L"kvtdiag: the table could not all be written\n"
                                  : L"kvtdiag: the reports could not all be written\n");
        return EXIT_SOME_NOT_READ;
    }
    return allRead ? EXIT_ALL_READ : EXIT_SOME_NOT_READ;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    const bool waitForAKey = InAConsoleOfItsOwn();
    const int status = Run(argc, argv);
    if (waitForAKey) {
        WaitForAKeyToClose();
    }
    return status;
}
