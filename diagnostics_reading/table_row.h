// One row of the table of many diagnostics files, which /csv and /xlsx
// write: the file's name, then the values of its report, each a text as
// the report shows it (strings without their double quotes). The CSV and
// the workbook only differ in how they write these.
#pragma once

#include <cstddef>

#include "eeprom_decoding.h"
#include "recovery_comparison.h"
#include "report_text.h"

// File, Words, Checksum, Stored checksum, then the report's labels from
// Vendor ID to Verdict.
const std::size_t TABLE_COLUMNS = 14;
extern const char *const TABLE_HEADER[TABLE_COLUMNS];
// The number of words read, the one value that is a number.
const std::size_t TABLE_WORDS_COLUMN = 1;

struct TABLE_ROW {
    const char *values[TABLE_COLUMNS];  // the name is the caller's, the rest in texts
    std::size_t lengths[TABLE_COLUMNS];
    REPORT_TEXT texts[TABLE_COLUMNS - 1];
};

// The row of one file, whose name is given as UTF-8 bytes; it points at
// the name, which must outlive it.
void FormatTableRow(const char *name, std::size_t nameLength, const DECODED_EEPROM &eeprom,
                    const RECOVERY_EXPECTATION &expected, TABLE_ROW &row);
