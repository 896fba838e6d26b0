#include "csv_table.h"

#include "report_text.h"

namespace {

const char CSV_LINE_END[] = "\r\n";

void AppendBytes(CSV_ROW &row, const char *bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length && row.length + 1 < CSV_ROW_CAPACITY; ++i) {
        row.text[row.length++] = bytes[i];
    }
    row.text[row.length] = '\0';
}

void AppendByte(CSV_ROW &row, char byte)
{
    AppendBytes(row, &byte, 1);
}

bool NeedsQuotes(const char *text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n') {
            return true;
        }
    }
    return false;
}

// What a spreadsheet would take for the start of a formula.
bool StartsLikeAFormula(const char *text, std::size_t length)
{
    if (length == 0) {
        return false;
    }
    const char first = text[0];
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' ||
           first == '\r';
}

void AppendField(CSV_ROW &row, const char *text, std::size_t length)
{
    if (row.fields++ > 0) {
        AppendByte(row, ',');
    }
    const bool quoted = NeedsQuotes(text, length);
    if (quoted) {
        AppendByte(row, '"');
    }
    if (StartsLikeAFormula(text, length)) {
        AppendByte(row, '\'');
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '"') {
            AppendByte(row, '"');
        }
        AppendByte(row, text[i]);
    }
    if (quoted) {
        AppendByte(row, '"');
    }
}

void AppendField(CSV_ROW &row, const REPORT_TEXT &value)
{
    AppendField(row, value.text, value.length);
}

void AppendField(CSV_ROW &row, const char *text)
{
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    AppendField(row, text, length);
}

void StartRow(CSV_ROW &row)
{
    row.length = 0;
    row.text[0] = '\0';
    row.fields = 0;
}

void EndRow(CSV_ROW &row)
{
    AppendBytes(row, CSV_LINE_END, sizeof CSV_LINE_END - 1);
}

// A fresh value for the next field.
REPORT_TEXT &Cleared(REPORT_TEXT &value)
{
    value.length = 0;
    value.text[0] = '\0';
    return value;
}

}  // namespace

void FormatCsvHeader(CSV_ROW &row)
{
    StartRow(row);
    const char *const columns[] = {"File",
                                   LABEL_WORDS,
                                   LABEL_CHECKSUM,
                                   "Stored checksum",
                                   LABEL_VENDOR_ID,
                                   LABEL_PRODUCT_ID,
                                   LABEL_RELEASE,
                                   LABEL_POWER,
                                   LABEL_REMOTE_WAKEUP,
                                   LABEL_SERIAL_NUMBER_ENABLED,
                                   LABEL_MANUFACTURER,
                                   LABEL_DESCRIPTION,
                                   LABEL_SERIAL_NUMBER,
                                   LABEL_VERDICT};
    for (const char *column : columns) {
        AppendField(row, column);
    }
    EndRow(row);
}

void FormatCsvRow(const char *name, std::size_t nameLength, const DECODED_EEPROM &eeprom,
                  const RECOVERY_EXPECTATION &expected, CSV_ROW &row)
{
    StartRow(row);
    AppendField(row, name, nameLength);
    REPORT_TEXT value;
    AppendDecimal(Cleared(value), eeprom.words.count);
    AppendField(row, value);
    AppendChecksumState(Cleared(value), eeprom.checksum);
    AppendField(row, value);
    AppendNumberValue(Cleared(value), {eeprom.checksum.state, eeprom.checksum.stored});
    AppendField(row, value);
    AppendNumberValue(Cleared(value), eeprom.vendorId);
    AppendField(row, value);
    AppendNumberValue(Cleared(value), eeprom.productId);
    AppendField(row, value);
    AppendNumberValue(Cleared(value), eeprom.release);
    AppendField(row, value);
    AppendPowerValue(Cleared(value), eeprom.power);
    AppendField(row, value);
    AppendFlagValue(Cleared(value), eeprom.remoteWakeup);
    AppendField(row, value);
    AppendFlagValue(Cleared(value), eeprom.serialNumberEnabled);
    AppendField(row, value);
    AppendStringValue(Cleared(value), eeprom.manufacturer, false);
    AppendField(row, value);
    AppendStringValue(Cleared(value), eeprom.description, false);
    AppendField(row, value);
    AppendStringValue(Cleared(value), eeprom.serialNumber, false);
    AppendField(row, value);
    AppendVerdictValue(Cleared(value), JudgeEeprom(eeprom, expected));
    AppendField(row, value);
    EndRow(row);
}
