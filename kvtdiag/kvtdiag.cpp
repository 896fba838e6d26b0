// kvtdiag FILE...: reports on each diagnostics file in the order given, a
// name with wildcards standing for the files it matches. kvtdiag /csv
// FILE...: one CSV table of them instead, a row a file. kvtdiag /cards
// [/csv]: the same of the attached cards, read in place. It only reads. A
// file that is not a diagnostics file, or a card that cannot be read whole,
// gets one line on standard error, and the run the exit status 1 once all
// are done; so do reports that could not be written. In a console window of its own it waits for a key
// before it ends, so that the window stays open to be read.
#include <cstdio>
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

namespace {

const int EXIT_ALL_READ = 0;
const int EXIT_SOME_NOT_READ = 1;
const int EXIT_USAGE = 2;

const wchar_t USAGE[] = L"usage: kvtdiag FILE...   reports on each Quelbrin diagnostics file; "
                        L"kvtdiag /csv FILE...   one CSV table of them; "
                        L"kvtdiag /cards [/csv]   the same of the attached cards, read in place\n";
const wchar_t CSV_OPTION[] = L"/csv";
const wchar_t CARDS_OPTION[] = L"/cards";

// Large, so kept out of the stack.
DIAGNOSTICS_FILE file;
DECODED_EEPROM eeprom;
REPORT_TEXT report;
CSV_ROW row;
char nameUtf8[CSV_NAME_CAPACITY];

void Refuse(const wchar_t *argument, const wchar_t *why)
{
    WriteWideText(stderr, L"kvtdiag: ");
    WriteWideText(stderr, argument);
    WriteWideText(stderr, L": ");
    WriteWideText(stderr, why);
    WriteWideText(stderr, L"\n");
}

// The report on words read from a file or a card, after the line that
// names them, which the caller has begun.
void WriteReport(const unsigned char *bytes, std::size_t size, const void *context)
{
    DecodeDiagnosticsWords(bytes, size, eeprom);
    FormatDiagnosticsReport(eeprom, *static_cast<const RECOVERY_EXPECTATION *>(context), report);
    WriteAsciiText(stdout, "\n", 1);
    WriteAsciiText(stdout, report.text, report.length);
    WriteAsciiText(stdout, "\n", 1);
}

void WriteRow(const char *name, std::size_t nameLength, const unsigned char *bytes,
              std::size_t size, const void *context)
{
    DecodeDiagnosticsWords(bytes, size, eeprom);
    FormatCsvRow(name, nameLength, eeprom, *static_cast<const RECOVERY_EXPECTATION *>(context),
                 row);
    WriteUtf8Text(stdout, row.text, row.length);
}

bool ReportOn(const wchar_t *path, const void *context)
{
    if (!ReadDiagnosticsFile(path, file)) {
        Refuse(path, file.refusal);
        return false;
    }
    WriteWideText(stdout, path);
    WriteReport(file.bytes, file.size, context);
    return true;
}

bool AddRowFor(const wchar_t *path, const void *context)
{
    if (!ReadDiagnosticsFile(path, file)) {
        Refuse(path, file.refusal);
        return false;
    }
    std::size_t nameLength = 0;
    // Every name the system can open fits.
    (void)Utf8Of(path, nameUtf8, sizeof nameUtf8, nameLength);
    WriteRow(nameUtf8, nameLength, file.bytes, file.size, context);
    return true;
}

void ReportOnCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
                  std::size_t size, const void *context)
{
    WriteAsciiText(stdout, name, nameLength);
    WriteReport(bytes, size, context);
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

// Each file the arguments name, a pattern standing for its matches.
bool ReadFiles(int argc, wchar_t **argv, int firstFile, FILE_ACTION action, const void *context)
{
    bool allRead = true;
    for (int i = firstFile; i < argc; ++i) {
        if (!HasWildcards(argv[i])) {
            allRead = action(argv[i], context) && allRead;
        } else if (ForEachMatchingFile(argv[i], action, context, allRead) == 0) {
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
    // The options lead, in any order; the files follow.
    bool csv = false;
    bool cards = false;
    int firstFile = 1;
    for (; firstFile < argc; ++firstFile) {
        if (_wcsicmp(argv[firstFile], CSV_OPTION) == 0) {
            csv = true;
        } else if (_wcsicmp(argv[firstFile], CARDS_OPTION) == 0) {
            cards = true;
        } else {
            break;
        }
    }
    if (cards ? argc > firstFile : argc <= firstFile) {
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
    WriteInLargeBlocks(stdout);
    if (csv) {
        StartCsvTable();
    }
    const bool allRead =
        cards ? ReadAttachedCards(devices, csv ? WriteRow : ReportOnCard, &expected)
              : ReadFiles(argc, argv, firstFile, csv ? AddRowFor : ReportOn, &expected);
    FreeAttachedDevices(devices);
    FreeRecoveryExpectation(expected);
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
