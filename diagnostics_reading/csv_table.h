// Many diagnostics files side by side, for a spreadsheet or a ticket
// system: one CSV table (RFC 4180: fields separated by commas, a field
// holding a comma, a double quote or a line end put between double quotes
// with its quotes doubled, rows ended by CR LF), a row a file, with the
// values of the report. A field holding a semicolon or a tab is quoted too,
// so that a spreadsheet that splits on those keeps the row whole. UTF-8,
// led by its byte-order mark so that Excel reads it as such.
#pragma once

#include <cstddef>

#include "table_row.h"

// UTF-8 of the longest file name the system takes, 32767 UTF-16 units.
const std::size_t CSV_NAME_CAPACITY = 3 * 32767;
// The name with every byte a doubled quote, and room for every other field.
const std::size_t CSV_ROW_CAPACITY = 2 * CSV_NAME_CAPACITY + 4096;

struct CSV_ROW {
    char text[CSV_ROW_CAPACITY];  // NUL-terminated
    std::size_t length;
    std::size_t fields;  // in the row so far
};

const char CSV_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

void FormatCsvHeader(CSV_ROW &row);

// The row of one file. A field that begins with '=', '+', '-', '@', a tab
// or a CR is led by a "'", so that a spreadsheet takes no text of the
// file's as a formula.
void FormatCsvRow(const TABLE_ROW &values, CSV_ROW &row);
