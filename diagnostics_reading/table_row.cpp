#include "table_row.h"

const char *const TABLE_HEADER[TABLE_COLUMNS] = {"File",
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

namespace {

// The text for the next column, fresh.
REPORT_TEXT &NextValue(TABLE_ROW &row, std::size_t &column)
{
    REPORT_TEXT &value = row.texts[column - 1];
    row.values[column] = value.text;
    ++column;
    value.length = 0;
    value.text[0] = '\0';
    return value;
}

}  // namespace

void FormatTableRow(const char *name, std::size_t nameLength, const DECODED_EEPROM &eeprom,
                    const RECOVERY_EXPECTATION &expected, TABLE_ROW &row)
{
    row.values[0] = name;
    std::size_t column = 1;
    AppendDecimal(NextValue(row, column), eeprom.words.count);
    AppendChecksumState(NextValue(row, column), eeprom.checksum);
    AppendNumberValue(NextValue(row, column), {eeprom.checksum.state, eeprom.checksum.stored});
    AppendNumberValue(NextValue(row, column), eeprom.vendorId);
    AppendNumberValue(NextValue(row, column), eeprom.productId);
    AppendNumberValue(NextValue(row, column), eeprom.release);
    AppendPowerValue(NextValue(row, column), eeprom.power);
    AppendFlagValue(NextValue(row, column), eeprom.remoteWakeup);
    AppendFlagValue(NextValue(row, column), eeprom.serialNumberEnabled);
    AppendStringValue(NextValue(row, column), eeprom.manufacturer, false);
    AppendStringValue(NextValue(row, column), eeprom.description, false);
    AppendStringValue(NextValue(row, column), eeprom.serialNumber, false);
    AppendVerdictValue(NextValue(row, column), JudgeEeprom(eeprom, expected));
    row.lengths[0] = nameLength;
    for (std::size_t i = 1; i < TABLE_COLUMNS; ++i) {
        row.lengths[i] = row.texts[i - 1].length;
    }
}
