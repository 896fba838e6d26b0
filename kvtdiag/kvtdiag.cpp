// kvtdiag FILE...: reports on each diagnostics file in the order given, a
// name with wildcards standing for the files it matches. kvtdiag /csv
// FILE...: one CSV table of them instead, a row a file; kvtdiag /xlsx
// TABLE.xlsx FILE...: the same table as a workbook. kvtdiag /cards [/csv |
// /xlsx TABLE.xlsx] [/save FOLDER]: the same of the attached cards, read in
// place, each read whole also kept in FOLDER as a diagnostics file, whose
// name its report gives (with a table, a line on standard error). It only
// reads the cards, but for kvtdiag /restore FILE (card_restore.h), which
// writes one back. A file that is not a diagnostics file, or a card that
// cannot be read whole, gets one line on standard error, and the run the
// exit status 1 once all are done; so do reports that could not be
// written. A table of the cards is made only when one was read whole, and
// a workbook from before is replaced only when a file or card was read.
// The options come before the files, each once; /? (or /help, -h, -?,
// --help) anywhere prints the usage, /version (or --version) the version.
// In a console window of its own it waits for a key before it ends, so
// that the window stays open to be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "attached_cards.h"
#include "build_settings.h"
#include "card_files.h"
#include "card_restore.h"
#include "console_output.h"
#include "console_wait.h"
#include "csv_table.h"
#include "diagnostics_file_reading.h"
#include "eeprom_decoding.h"
#include "file_patterns.h"
#include "kept_cards.h"
#include "recovery_expectation.h"
#include "report_text.h"
#include "restore_arguments.h"
#include "table_row.h"
#include "workbook_file.h"
#include "xlsx_workbook.h"

namespace {

const int EXIT_ALL_READ = 0;
const int EXIT_SOME_NOT_READ = 1;
const int EXIT_USAGE = 2;

// One use a line, with what it does; then what holds for all of them.
const wchar_t USAGE[] =
    L"usage: kvtdiag FILE...                           a report on each file\n"
    L"       kvtdiag /csv FILE...                      one CSV table, a row a file\n"
    L"       kvtdiag /xlsx TABLE.xlsx FILE...          that table as a workbook\n"
    L"       kvtdiag /cards [/csv | /xlsx TABLE.xlsx]  the same of the attached cards\n"
    L"       kvtdiag /cards /save FOLDER ...           and each card kept in FOLDER\n"
    L"       kvtdiag /restore FILE                     a card put back as in FILE\n"
    L"       kvtdiag /restore FILE /at LOCATION        the card at LOCATION (0x21)\n"
    L"       kvtdiag /restore ... /anyway /save DIR    past a refusal; kept in DIR\n"
    L"       kvtdiag /version                          which kvtdiag this is\n"
    L"       kvtdiag /?                                this help (also -h, --help)\n"
    L"A FILE may hold wildcards (returns\\*.dat). The options come first, each\n"
    L"once; /save goes with /csv or /xlsx too. Exit status: 0 all read and\n"
    L"written (a card restored), 1 a file or card not read, an output not\n"
    L"written or a card not restored, 2 a mistake in the arguments.\n";
const wchar_t *const HELP_OPTIONS[] = {L"/?", L"/help", L"-h", L"-?", L"--help"};
const wchar_t *const VERSION_OPTIONS[] = {L"/version", L"--version"};
const wchar_t *const CSV_OPTIONS[] = {L"/csv"};
const wchar_t *const XLSX_OPTIONS[] = {L"/xlsx"};
const wchar_t *const CARDS_OPTIONS[] = {L"/cards"};
const wchar_t *const SAVE_OPTIONS[] = {L"/save"};

// The options that lead the arguments, each at most once, in any order;
// /xlsx takes the workbook's name after it, /save the folder.
enum OPTION : unsigned char { OPTION_CSV, OPTION_XLSX, OPTION_CARDS, OPTION_SAVE, OPTION_VERSION, OPTION_COUNT };
constexpr struct {
    const wchar_t *const *names;
    std::size_t count;
    bool takesAValue;
} OPTIONS[OPTION_COUNT] = {
    {CSV_OPTIONS, _countof(CSV_OPTIONS), false},
    {XLSX_OPTIONS, _countof(XLSX_OPTIONS), true},
    {CARDS_OPTIONS, _countof(CARDS_OPTIONS), false},
    {SAVE_OPTIONS, _countof(SAVE_OPTIONS), true},
    {VERSION_OPTIONS, _countof(VERSION_OPTIONS), false},
};
// What a console shows of a line without wrapping it.
const std::size_t CONSOLE_COLUMNS = 80;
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
RECOVERY_EXPECTATION expectation;
std::size_t filesInWorkbook;
wchar_t saveFolder[SAVE_FOLDER_CAPACITY];  // the folder of /save, as a full path

bool IsOneOf(const wchar_t *argument, const wchar_t *const *options, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (_wcsicmp(argument, options[i]) == 0) {
            return true;
        }
    }
    return false;
}

bool IsHelpOrVersion(const wchar_t *argument)
{
    return IsOneOf(argument, HELP_OPTIONS, _countof(HELP_OPTIONS)) ||
           IsOneOf(argument, VERSION_OPTIONS, _countof(VERSION_OPTIONS));
}

// What an option looks like; a file of such a name is given as .\-name.
bool LooksLikeAnOption(const wchar_t *argument)
{
    return (argument[0] == L'/' && argument[1] != L'/') || argument[0] == L'-';
}

// A mistake in the arguments: one line that says which, with the way to
// the usage, within a console's columns; an argument too long for them is
// cut, its end shown as "...".
int Misused(const wchar_t *what, const wchar_t *argument = nullptr)
{
    static const wchar_t LEAD[] = L"kvtdiag: ";
    static const wchar_t SEPARATOR[] = L": ";
    static const wchar_t WAY_TO_USAGE[] = L" (kvtdiag /? shows the usage)";
    static const wchar_t CUT[] = L"...";
    WriteWideText(stderr, LEAD);
    if (argument != nullptr) {
        const std::size_t fixed = _countof(LEAD) - 1 + _countof(SEPARATOR) - 1 +
                                  std::wcslen(what) + _countof(WAY_TO_USAGE) - 1;
        const std::size_t room = fixed + 8 < CONSOLE_COLUMNS ? CONSOLE_COLUMNS - 1 - fixed : 8;
        if (std::wcslen(argument) <= room) {
            WriteWideText(stderr, argument);
        } else {
            wchar_t shown[CONSOLE_COLUMNS];
            std::size_t kept = room - (_countof(CUT) - 1);
            if (argument[kept - 1] >= 0xD800 && argument[kept - 1] <= 0xDBFF) {
                --kept;
            }
            std::wmemcpy(shown, argument, kept);
            std::wmemcpy(shown + kept, CUT, _countof(CUT));
            WriteWideText(stderr, shown);
        }
        WriteWideText(stderr, SEPARATOR);
    }
    WriteWideText(stderr, what);
    WriteWideText(stderr, WAY_TO_USAGE);
    WriteWideText(stderr, L"\n");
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
    ++filesInWorkbook;
    return true;
}

bool NamesAWorkbook(const wchar_t *name)
{
    const std::size_t length = std::wcslen(name);
    const std::size_t extension = _countof(WORKBOOK_EXTENSION) - 1;
    return length > extension && _wcsicmp(name + length - extension, WORKBOOK_EXTENSION) == 0;
}

// A card's words, decoded as a file of them would be, for its report or its
// row, named as the card is; a card kept under /save has the file's name
// under its own.
void ReportOnCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
                  std::size_t size, const wchar_t *keptAs, const void *context)
{
    DecodeDiagnosticsWords(bytes, size, eeprom);
    WriteAsciiText(stdout, name, nameLength);
    if (keptAs != nullptr) {
        WriteAsciiText(stdout, "\nKept as: ", 10);
        WriteWideText(stdout, keptAs);
    }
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

// The cards' table, of the cards kept: made only when one was read whole.
bool MakeTableOfCards(bool xlsx, const wchar_t *table)
{
    if (!KeptACardWhole()) {
        if (xlsx) {
            Refuse(table, L"not written: no card was read whole");
        }
        return false;
    }
    if (xlsx && !CreateWorkbookFile(table, workbookFile)) {
        Refuse(table, workbookFile.failure);
        return false;
    }
    if (xlsx) {
        StartWorkbook(workbook, OutputTo(workbookFile));
    } else {
        StartCsvTable();
    }
    for (std::size_t i = 0; i < KeptCardCount(); ++i) {
        const KEPT_CARD &card = KeptCard(i);
        (xlsx ? AddWorkbookRowForCard : AddRowForCard)(card.name, card.nameLength, card.bytes,
                                                       card.size, &expectation);
    }
    return true;
}

int Run(int argc, wchar_t **argv)
{
    if (argc < 2) {
        WriteWideText(stderr, USAGE);
        return EXIT_USAGE;
    }
    // A question anywhere is answered first.
    for (int i = 1; i < argc; ++i) {
        if (IsOneOf(argv[i], HELP_OPTIONS, _countof(HELP_OPTIONS))) {
            WriteWideText(stdout, USAGE);
            return EXIT_ALL_READ;
        }
    }
    RESTORE_REQUEST restore = {};
    if (ReadRestoreArguments(argc, argv, IsHelpOrVersion, restore)) {
        return restore.mistake != nullptr ? Misused(restore.mistake, restore.mistakeArgument)
                                          : RestoreCard(restore);
    }
    // The options lead, each once, in any order, /xlsx with its workbook's
    // name and /save with its folder; the files follow.
    bool given[OPTION_COUNT] = {};
    const wchar_t *value[OPTION_COUNT] = {};
    int firstFile = 1;
    for (; firstFile < argc && LooksLikeAnOption(argv[firstFile]); ++firstFile) {
        const wchar_t *option = argv[firstFile];
        std::size_t which = 0;
        while (which < OPTION_COUNT &&
               !IsOneOf(option, OPTIONS[which].names, OPTIONS[which].count)) {
            ++which;
        }
        if (which == OPTION_COUNT) {
            return Misused(L"no such option", option);
        }
        if (given[which]) {
            return Misused(L"given twice", option);
        }
        given[which] = true;
        // A value that looks like an option is the next option.
        if (OPTIONS[which].takesAValue && firstFile + 1 < argc &&
            !LooksLikeAnOption(argv[firstFile + 1])) {
            value[which] = argv[++firstFile];
        }
    }
    for (int i = firstFile; i < argc; ++i) {
        if (LooksLikeAnOption(argv[i])) {
            return Misused(L"options go before the files", argv[i]);
        }
    }
    if (given[OPTION_VERSION]) {
        const char version[] = "kvtdiag " VERSION_TEXT "\n";
        WriteAsciiText(stdout, version, sizeof version - 1);
        return EXIT_ALL_READ;
    }
    const bool csv = given[OPTION_CSV];
    const bool xlsx = given[OPTION_XLSX];
    const bool cards = given[OPTION_CARDS];
    const bool save = given[OPTION_SAVE];
    const wchar_t *table = value[OPTION_XLSX];
    if (csv && xlsx) {
        return Misused(L"give /csv or /xlsx, not both");
    }
    if (xlsx && (table == nullptr || !NamesAWorkbook(table))) {
        return Misused(L"/xlsx takes TABLE.xlsx, then the files");
    }
    if (save && !cards) {
        return Misused(L"/save goes with /cards");
    }
    if (save && (value[OPTION_SAVE] == nullptr || value[OPTION_SAVE][0] == L'\0')) {
        return Misused(L"/save takes the folder for the cards");
    }
    if (cards && argc > firstFile) {
        return Misused(L"/cards reads the cards, not files");
    }
    if (!cards && argc == firstFile) {
        return Misused(L"no file to read");
    }
    // A folder that takes no file is found before any card is read.
    wchar_t failure[REFUSAL_CAPACITY];
    if (save && !CanSaveCardsIn(value[OPTION_SAVE], saveFolder, failure)) {
        Refuse(value[OPTION_SAVE], failure);
        return EXIT_SOME_NOT_READ;
    }
    if (!MakeRecoveryExpectation(expectation)) {
        WriteWideText(stderr, L"kvtdiag: out of memory\n");
        return EXIT_SOME_NOT_READ;
    }
    // Listed before the table begins, so that a machine without the
    // library or a card gets its one line and no table.
    ATTACHED_DEVICES devices = {};
    if (cards && !ListAttachedDevices(devices)) {
        FreeRecoveryExpectation(expectation);
        return EXIT_SOME_NOT_READ;
    }
    const bool tableOfCards = cards && (csv || xlsx);
    if (tableOfCards) {
        if (!StartKeepingCards(devices.count)) {
            WriteWideText(stderr, L"kvtdiag: out of memory\n");
            FreeAttachedDevices(devices);
            FreeRecoveryExpectation(expectation);
            return EXIT_SOME_NOT_READ;
        }
    }
    if (xlsx && !cards && !CreateWorkbookFile(table, workbookFile)) {
        Refuse(table, workbookFile.failure);
        FreeRecoveryExpectation(expectation);
        return EXIT_SOME_NOT_READ;
    }
    WriteInLargeBlocks(stdout);
    if (csv && !cards) {
        StartCsvTable();
    }
    if (xlsx && !cards) {
        StartWorkbook(workbook, OutputTo(workbookFile));
    }
    const wchar_t *keptIn = save ? saveFolder : nullptr;
    const bool allRead =
        cards ? ReadAttachedCards(devices, tableOfCards ? KeepCard : ReportOnCard, &expectation,
                                  keptIn)
              : ReadFiles(argc, argv, firstFile,
                          xlsx  ? AddWorkbookRowFor
                          : csv ? AddRowFor
                                : ReportOn,
                          &expectation, xlsx ? IsTheWorkbooksOwnFile : nullptr);
    FreeAttachedDevices(devices);
    if (tableOfCards) {
        if (!KeptEveryCard()) {
            WriteWideText(stderr, L"kvtdiag: out of memory\n");
        }
        const bool made = KeptEveryCard() && MakeTableOfCards(xlsx, table);
        FreeKeptCards();
        if (!made) {
            FreeRecoveryExpectation(expectation);
            return EXIT_SOME_NOT_READ;
        }
    }
    FreeRecoveryExpectation(expectation);
    // A run that read no file leaves the workbook from before as it was.
    if (xlsx && !cards && filesInWorkbook == 0) {
        AbandonWorkbookFile(workbookFile, L"not written: no file was read");
        Refuse(table, workbookFile.failure);
        return EXIT_SOME_NOT_READ;
    }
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
