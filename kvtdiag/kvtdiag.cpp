// kvtdiag FILE...: reports on each diagnostics file in the order given, a
// name with wildcards standing for the files it matches. It only reads. A
// file that is not a diagnostics file gets one line on standard error, and
// the run the exit status 1 once all files are done; so do reports that
// could not be written.
#include <cstdio>
#include <cwchar>

#include "console_output.h"
#include "diagnostics_file_reading.h"
#include "eeprom_decoding.h"
#include "file_patterns.h"
#include "recovery_expectation.h"
#include "report_text.h"

namespace {

const int EXIT_ALL_READ = 0;
const int EXIT_SOME_NOT_READ = 1;
const int EXIT_USAGE = 2;

const wchar_t USAGE[] = L"usage: kvtdiag FILE...   reports on each Quelbrin diagnostics file\n";

// Large, so kept out of the stack.
DIAGNOSTICS_FILE file;
DECODED_EEPROM eeprom;
REPORT_TEXT report;

void Refuse(const wchar_t *argument, const wchar_t *why)
{
    WriteWideText(stderr, L"kvtdiag: ");
    WriteWideText(stderr, argument);
    WriteWideText(stderr, L": ");
    WriteWideText(stderr, why);
    WriteWideText(stderr, L"\n");
}

bool ReportOn(const wchar_t *path, const void *context)
{
    if (!ReadDiagnosticsFile(path, file)) {
        Refuse(path, file.refusal);
        return false;
    }
    const auto &expected = *static_cast<const RECOVERY_EXPECTATION *>(context);
    DecodeDiagnosticsWords(file.bytes, file.size, eeprom);
    FormatDiagnosticsReport(eeprom, expected, report);
    WriteWideText(stdout, path);
    WriteWideText(stdout, L"\n");
    WriteAsciiText(stdout, report.text, report.length);
    WriteWideText(stdout, L"\n");
    return true;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        WriteWideText(stderr, USAGE);
        return EXIT_USAGE;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"/?") == 0) {
        WriteWideText(stdout, USAGE);
        return EXIT_ALL_READ;
    }
    RECOVERY_EXPECTATION expected = {};
    if (!MakeRecoveryExpectation(expected)) {
        WriteWideText(stderr, L"kvtdiag: out of memory\n");
        return EXIT_SOME_NOT_READ;
    }
    bool allRead = true;
    for (int i = 1; i < argc; ++i) {
        if (!HasWildcards(argv[i])) {
            allRead = ReportOn(argv[i], &expected) && allRead;
        } else if (ForEachMatchingFile(argv[i], ReportOn, &expected, allRead) == 0) {
            Refuse(argv[i], L"no file matches");
            allRead = false;
        }
    }
    FreeRecoveryExpectation(expected);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        WriteWideText(stderr, L"kvtdiag: the reports could not all be written\n");
        return EXIT_SOME_NOT_READ;
    }
    return allRead ? EXIT_ALL_READ : EXIT_SOME_NOT_READ;
}
