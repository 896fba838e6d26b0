#include "csv_table.h"

#include "report_text.h"

namespace {

const char CSV_LINE_END[] = "\r\n";

// What fits; the capacity leaves room for every row.
void AppendBytes(CSV_ROW &row, const char *bytes, std::size_t length)
{
    row.length = AppendWhatFits(row.text, row.length, CSV_ROW_CAPACITY, bytes, length);
}

void AppendByte(CSV_ROW &row, char byte)
{
    AppendBytes(row, &byte, 1);
}

bool NeedsQuotes(const char *text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n' ||
            text[i] == ';' || text[i] == '\t') {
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
    // Copied a run at a time, each double quote doubled.
    for (std::size_t i = 0; i < length;) {
        std::size_t end = i;
        while (end < length && text[end] != '"') {
            ++end;
        }
        AppendBytes(row, text + i, end - i);
        if (end < length) {
            AppendBytes(row, "\"\"", 2);
            ++end;
        }
        i = end;
    }
    if (quoted) {
        AppendByte(row, '"');
    }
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

}  // namespace

void FormatCsvHeader(CSV_ROW &row)
{
    StartRow(row);
    for (const char *column : TABLE_HEADER) {
        std::size_t length = 0;
        while (column[length] != '\0') {
            ++length;
        }
        AppendField(row, column, length);
    }
    EndRow(row);
}

void FormatCsvRow(const TABLE_ROW &values, CSV_ROW &row)
{
    StartRow(row);
    for (std::size_t i = 0; i < TABLE_COLUMNS; ++i) {
        AppendField(row, values.values[i], values.lengths[i]);
    }
    EndRow(row);
}
