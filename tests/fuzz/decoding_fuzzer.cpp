// libFuzzer's target: any input of up to 300 bytes, more than a
// diagnostics file holds, decoded as one, reported on, and made a row of
// the CSV table and of a workbook with its own bytes as the file's name.
// Beyond what the sanitizers catch, a report cut short, a row that a
// spreadsheet would read otherwise, or a sheet that does not inflate to its
// size and checksum, or not to sound UTF-8 XML text, is a finding too. With
// FUZZ_WORKBOOK_FOLDER set, each input's workbook and the row's values (each
// as hexadecimal on a line of its own) go there as N.xlsx and N.values, for
// readers to check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "csv_table.h"
#include "eeprom_decoding.h"
#include "recovery_expectation.h"
#include "report_text.h"
#include "table_row.h"
#include "workbook_reading.h"
#include "xlsx_workbook.h"

namespace {

const std::size_t MAX_INPUT_BYTES = 300;

DECODED_EEPROM eeprom;
REPORT_TEXT report;
TABLE_ROW values;
CSV_ROW row;
WORKBOOK workbook;
std::string archive;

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
        if (text[at] == '"' || text[at] == '\r' || text[at] == '\n' || text[at] == ';' ||
            text[at] == '\t') {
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
            return fields == TABLE_COLUMNS;
        }
        ++at;  // the comma
    }
}

bool Append(void *, const char *bytes, std::size_t length)
{
    archive.append(bytes, length);
    return true;
}

bool Patch(void *, std::uint32_t offset, const char *bytes, std::size_t length)
{
    if (offset + length > archive.size()) {
        std::abort();  // a patch of bytes never written
    }
    archive.replace(offset, length, bytes, length);
    return true;
}

// Every byte of the sheet's XML part sound UTF-8, and no character that
// XML 1.0 cannot carry: the text of any name must have been escaped.
bool IsSoundSheet()
{
    const std::string sheet = SheetOfWorkbook(archive);
    if (sheet.empty()) {
        return false;
    }
    const auto *text = reinterpret_cast<const unsigned char *>(sheet.data());
    const std::size_t size = sheet.size();
    for (std::size_t at = 0; at < size;) {
        const unsigned c = text[at];
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                         : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || at + length > size ||
            (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((text[at + i] & 0xC0) != 0x80) {
                return false;
            }
        }
        if (c == 0xEF && text[at + 1] == 0xBF && text[at + 2] >= 0xBE) {
            return false;  // U+FFFE or U+FFFF
        }
        at += length;
    }
    return true;
}

void WriteForReaders(const char *folder)
{
    static unsigned inputs = 0;
    const std::string name = std::string(folder) + "/" + std::to_string(inputs++);
    std::FILE *book = std::fopen((name + ".xlsx").c_str(), "wb");
    std::FILE *lines = std::fopen((name + ".values").c_str(), "wb");
    if (book == nullptr || lines == nullptr ||
        std::fwrite(archive.data(), 1, archive.size(), book) != archive.size()) {
        std::abort();
    }
    for (std::size_t column = 0; column < TABLE_COLUMNS; ++column) {
        for (std::size_t i = 0; i < values.lengths[column]; ++i) {
            std::fprintf(lines, "%02x", static_cast<unsigned char>(values.values[column][i]));
        }
        std::fputc('\n', lines);
    }
    if (std::fclose(book) != 0 || std::fclose(lines) != 0) {
        std::abort();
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
    FormatTableRow(reinterpret_cast<const char *>(data), size, eeprom, expected, values);
    FormatCsvRow(values, row);
    if (!IsSoundRow(row)) {
        std::abort();
    }
    archive.clear();
    StartWorkbook(workbook, {Append, Patch, nullptr});
    AddWorkbookRow(workbook, values);
    if (FinishWorkbook(workbook) != WORKBOOK_SOUND || !IsSoundSheet()) {
        std::abort();
    }
    static const char *const folder = std::getenv("FUZZ_WORKBOOK_FOLDER");
    if (folder != nullptr) {
        WriteForReaders(folder);
    }
    return 0;
}
