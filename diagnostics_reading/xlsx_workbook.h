// The table of many diagnostics files as an Office Open XML workbook
// (ECMA-376 SpreadsheetML) of one sheet, for a person who reads the returns
// in a spreadsheet: every value a text cell, as the report shows it, so that
// no spreadsheet takes "00123" for a number, "2024-01-02" for a date or
// "=1+1" for a formula; only the number of words read is a number. The
// header row is bold and frozen, with a filter over the table and columns
// as wide as their texts, up to a cap; no text cell is marked as a number
// stored as text.
//
// The parts go into a ZIP archive (zip_archive.h), deflated. The sheet is written as
// the rows come and never held whole; what is known only at its end, the
// table's extent and the columns' widths, is patched into its head.
#pragma once

#include <cstddef>
#include <cstdint>

#include "table_row.h"
#include "zip_archive.h"

enum WORKBOOK_STATE {
    WORKBOOK_SOUND,          // every byte so far written
    WORKBOOK_WRITE_FAILED,   // the output took not all of it
    WORKBOOK_TOO_MANY_ROWS,  // more files than a sheet has rows
    WORKBOOK_TOO_LARGE,      // beyond the 4 GiB a ZIP archive without ZIP64 holds
    WORKBOOK_OUT_OF_MEMORY,  // none for the compressor
};

// A sheet's rows, the header's among them, as Excel and Calc have it.
const std::uint32_t WORKBOOK_MAX_ROWS = 1048576;
// The characters a cell holds; a longer text is cut there.
const std::size_t WORKBOOK_CELL_CHARACTERS = 32767;

struct WORKBOOK {
    ZIP_ARCHIVE zip;
    WORKBOOK_STATE state;  // the sheet's own failure; the archive keeps its own
    std::uint32_t rows;
    std::size_t widths[TABLE_COLUMNS];  // the widest text of each column, in characters
};

// The parts before the sheet, then the sheet's start and its header row.
void StartWorkbook(WORKBOOK &book, const ZIP_OUTPUT &output);
void AddWorkbookRow(WORKBOOK &book, const TABLE_ROW &row);
// The sheet's end, the workbook part and the archive's directory: the
// workbook is complete when this returns WORKBOOK_SOUND.
WORKBOOK_STATE FinishWorkbook(WORKBOOK &book);
