// The report on one diagnostics file, as the maker reads it: what the card
// held, the verdict, then the words themselves. Plain ASCII, lines ended by
// "\n"; the file's name, which leads it, is the caller's.
#pragma once

#include <cstddef>

#include "eeprom_decoding.h"
#include "recovery_comparison.h"

// More than the longest report needs: twelve lines with three strings of
// at most 126 units, six characters each, and 17 lines of words.
const std::size_t REPORT_CAPACITY = 4096;

struct REPORT_TEXT {
    char text[REPORT_CAPACITY];  // NUL-terminated
    std::size_t length;
};

// The labels of the report's lines, which name the fields in the verdict
// and the columns of the CSV table too.
const char LABEL_WORDS[] = "Words";
const char LABEL_CHECKSUM[] = "Checksum";
const char LABEL_VENDOR_ID[] = "Vendor ID";
const char LABEL_PRODUCT_ID[] = "Product ID";
const char LABEL_RELEASE[] = "Release";
const char LABEL_POWER[] = "Power";
const char LABEL_REMOTE_WAKEUP[] = "Remote wake-up";
const char LABEL_SERIAL_NUMBER_ENABLED[] = "Serial number enabled";
const char LABEL_MANUFACTURER[] = "Manufacturer";
const char LABEL_DESCRIPTION[] = "Description";
const char LABEL_SERIAL_NUMBER[] = "Serial number";
const char LABEL_VERDICT[] = "Verdict";

// Copies what fits of `bytes` after the `length` bytes of `text`, with its
// terminator, within `capacity`; returns the new length. Texts are copied
// whole, a part at a time: a run formats thousands of them.
std::size_t AppendWhatFits(char *text, std::size_t length, std::size_t capacity,
                           const char *bytes, std::size_t count);

void FormatDiagnosticsReport(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected,
                             REPORT_TEXT &report);

// The values of the report's lines, as they stand after the label, each
// appended to `text`; a field that has none reads "not read" or
// "unreadable". The CSV table shows the same.
void AppendText(REPORT_TEXT &text, const char *part);
void AppendDecimal(REPORT_TEXT &text, std::size_t value);
void AppendHexWord(REPORT_TEXT &text, unsigned value);  // 0x0403
// "valid", "invalid" or "not read".
void AppendChecksumState(REPORT_TEXT &text, const DECODED_CHECKSUM &checksum);
void AppendNumberValue(REPORT_TEXT &text, const DECODED_NUMBER &number);
void AppendFlagValue(REPORT_TEXT &text, const DECODED_FLAG &flag);
void AppendPowerValue(REPORT_TEXT &text, const DECODED_POWER &power);
// '"' and '\' escaped, every unit outside 0x20 to 0x7E as \uXXXX; between
// double quotes when `quoted`, as in the report.
void AppendStringValue(REPORT_TEXT &text, const DECODED_STRING &string, bool quoted);
void AppendVerdictValue(REPORT_TEXT &text, const VERDICT &verdict);
