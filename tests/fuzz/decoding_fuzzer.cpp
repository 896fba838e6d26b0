// libFuzzer's target: any input of up to 300 bytes, more than a
// diagnostics file holds, decoded as one, reported on, and made a row of
// the CSV table with its own bytes as the file's name. Beyond what the
// sanitizers catch, a report cut short or a row that a spreadsheet would
// read otherwise is a finding too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "csv_table.h"
#include "eeprom_decoding.h"
#include "recovery_expectation.h"
#include "report_text.h"

namespace {

const std::size_t MAX_INPUT_BYTES = 300;
const std::size_t CSV_COLUMNS = 14;

DECODED_EEPROM eeprom;
REPORT_TEXT report;
CSV_ROW row;

bool LooksLikeAFormula(char first)
{
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
           first == '\r';
}

// One field from `at`, RFC 4180's way; false when it is malformed or
// begins like a formula. `at` is left on the comma or the end.
bool ReadField(const char *text, std::size_t end, std::size_t &at)
{
    if (at < end && text[at] == '"') {
        ++at;
        bool first = true;
        for (;;) {
            if (at >= end) {
                return false;  // never closed
            }
            if (text[at] == '"') {
                if (at + 1 < end && text[at + 1] == '"') {
                    at += 2;
                    first = false;
                    continue;
                }
                ++at;
                return at == end || text[at] == ',';
            }
            if (first && LooksLikeAFormula(text[at])) {
                return false;
            }
            first = false;
            ++at;
        }
    }
    if (at < end && LooksLikeAFormula(text[at])) {
        return false;
    }
    for (; at < end && text[at] != ','; ++at) {
        if (text[at] == '"' || text[at] == '\r' || text[at] == '\n') {
            return false;
        }
    }
    return true;
}

bool IsSoundRow(const CSV_ROW &csv)
{
    if (csv.length + 1 >= CSV_ROW_CAPACITY || csv.length < 2 ||
        csv.text[csv.length - 2] != '\r' || csv.text[csv.length - 1] != '\n') {
        return false;
    }
    const std::size_t end = csv.length - 2;
    std::size_t at = 0;
    std::size_t fields = 0;
    for (;;) {
        if (!ReadField(csv.text, end, at)) {
            return false;
        }
        ++fields;
        if (at == end) {
            return fields == CSV_COLUMNS;
        }
        ++at;  // the comma
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static RECOVERY_EXPECTATION expected;
    static const bool made = MakeRecoveryExpectation(expected);
    if (!made || size > MAX_INPUT_BYTES) {
        return 0;
    }
    DecodeDiagnosticsWords(data, size, eeprom);
    FormatDiagnosticsReport(eeprom, expected, report);
    if (report.length + 1 >= REPORT_CAPACITY) {
        std::abort();  // the report was cut short
    }
    FormatCsvRow(reinterpret_cast<const char *>(data), size, eeprom, expected, row);
    if (!IsSoundRow(row)) {
        std::abort();
    }
    return 0;
}
