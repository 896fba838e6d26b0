// kvtdiag FILE...: reports on each diagnostics file in the order given, a
// name with wildcards standing for the files it matches. kvtdiag /csv
// FILE...: one CSV table of them instead, a row a file; kvtdiag /xlsx
// TABLE.xlsx FILE...: the same table as a workbook. kvtdiag /cards [/csv |
// /xlsx TABLE.xlsx]: the same of the attached cards, read in place. It only
// reads them. A file that is not a diagnostics file, or a card that cannot
// be read whole, gets one line on standard error, and the run the exit
// status 1 once all are done; so do reports that could not be written. In
// a console window of its own it waits for a key
// before it ends, so that the window stays open to be read.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "attached_cards.h"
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

const wchar_t USAGE[] = L"usage: kvtdiag FILE...   reports on each Quelbrin diagnostics file; "
                        L"kvtdiag /csv FILE...   one CSV table of them; "
                        L"kvtdiag /xlsx TABLE.xlsx FILE...   one workbook of them; "
                        L"kvtdiag /cards [/csv | /xlsx TABLE.xlsx]   the same of the attached "
                        L"cards, read in place\n";
const wchar_t CSV_OPTION[] = L"/csv";
const wchar_t XLSX_OPTION[] = L"/xlsx";
const wchar_t CARDS_OPTION[] = L"/cards";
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
bool IsTheWorkbooksOwnFile(const wchar_t *path)
{
    return IsWorkbooksOwnFile(workbookFile, path);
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
    if (argc == 2 && std::wcscmp(argv[1], L"/?") == 0) {
        WriteWideText(stdout, USAGE);
        return EXIT_ALL_READ;
    }
    // The options lead, in any order, /xlsx with its workbook's name; the
    // files follow.
    bool csv = false;
    bool cards = false;
    bool xlsx = false;
    const wchar_t *table = nullptr;
    int firstFile = 1;
    for (; firstFile < argc; ++firstFile) {
        const wchar_t *option = argv[firstFile];
        if (_wcsicmp(option, CSV_OPTION) == 0) {
            csv = true;
        } else if (_wcsicmp(option, CARDS_OPTION) == 0) {
            cards = true;
        } else if (_wcsicmp(option, XLSX_OPTION) == 0 && !xlsx) {
            xlsx = true;
            table = firstFile + 1 < argc ? argv[++firstFile] : nullptr;
        } else {
            break;
        }
    }
    const bool filesAsAsked = cards ? argc == firstFile : argc > firstFile;
    if (!filesAsAsked || (csv && xlsx) || (xlsx && (table == nullptr || !NamesAWorkbook(table)))) {
        WriteWideText(stderr, USAGE);
        return EXIT_USAGE;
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
                                  &expected)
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
