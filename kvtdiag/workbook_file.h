// The file that kvtdiag /xlsx writes. The workbook goes to a temporary
// file beside TABLE.xlsx, TABLE.xlsx.kvtdiag.tmp, that no other program may
// open meanwhile; once complete and flushed to the disk, it replaces
// TABLE.xlsx in one move. A run that fails removes it, so that it leaves no
// half workbook, and a TABLE.xlsx from before stays as it was.
#pragma once

#include <windows.h>

#include <cstddef>

#include "diagnostics_file_reading.h"
#include "file_patterns.h"
#include "xlsx_workbook.h"

struct WORKBOOK_FILE {
    HANDLE handle;
    wchar_t temporary[32768 + 16];
    char buffer[64 * 1024];  // the workbook reaches the disk in blocks
    std::size_t buffered;
    DWORD error;  // of the write that failed
    // Which files the temporary file and a TABLE.xlsx from before are, so
    // that a pattern among the inputs never stands for them.
    BY_HANDLE_FILE_INFORMATION temporaryFile;
    BY_HANDLE_FILE_INFORMATION earlierTable;
    bool temporaryKnown;
    bool earlierTableKnown;
    // What a folder's listing can show of them: their folder, their names
    // there as given, and the temporary file's size after its first write
    // (0 before it), the least it has had but empty.
    BY_HANDLE_FILE_INFORMATION folder;
    bool folderKnown;
    const wchar_t *tableName;
    const wchar_t *temporaryName;
    std::size_t firstWritten;
    wchar_t failure[REFUSAL_CAPACITY];  // why the workbook was not written
};

// False, with the reason in `failure`, when the workbook cannot be written
// there: TABLE.xlsx is a folder, or the temporary file cannot be made.
bool CreateWorkbookFile(const wchar_t *table, WORKBOOK_FILE &file);

ZIP_OUTPUT OutputTo(WORKBOOK_FILE &file);

// Whether the file listed is the temporary file or the TABLE.xlsx from
// before, under any name the disk gives them. Only a file the listing
// cannot tell from them is opened to ask.
bool IsWorkbooksOwnFile(const WORKBOOK_FILE &file, const LISTED_FILE &listed);

// Puts the workbook, complete when `state` is sound, in place of TABLE.xlsx;
// false, with the reason in `failure`, when it was not.
bool CompleteWorkbookFile(WORKBOOK_FILE &file, WORKBOOK_STATE state, const wchar_t *table);
