// The file that kvtdiag /xlsx writes. The workbook goes to a temporary
// file beside TABLE.xlsx, TABLE.xlsx.kvtdiag.tmp, that no other program may
// open meanwhile; once complete and flushed to the disk, it replaces
// TABLE.xlsx in one move. A run that fails removes it, so that it leaves no
// half workbook, and a TABLE.xlsx from before stays as it was. The
// temporary file is always created new: a name that is taken (a run that
// was ended left it, or it is a link to another file) is left as it is, and
// the next free one taken, TABLE.xlsx.kvtdiag.2.tmp and on. Where the name
// would pass the 255 characters a name may have, TABLE's own name is cut
// before the suffix.
#pragma once

#include <windows.h>

#include <cstddef>

#include "diagnostics_file_reading.h"
#include "file_patterns.h"
#include "xlsx_workbook.h"

// The longest path the system takes and a number's room.
const std::size_t WORKBOOK_TEMPORARY_CAPACITY = 32768 + 16;

struct WORKBOOK_FILE {
    HANDLE handle;
    wchar_t temporary[WORKBOOK_TEMPORARY_CAPACITY];  // the temporary file's name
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

// Removes the temporary file of a workbook that is not to be written, for
// `why`, which `failure` then holds; TABLE.xlsx stays as it was.
void AbandonWorkbookFile(WORKBOOK_FILE &file, const wchar_t *why);

// Puts the workbook, complete when `state` is sound, in place of TABLE.xlsx;
// false, with the reason in `failure`, when it was not.
bool CompleteWorkbookFile(WORKBOOK_FILE &file, WORKBOOK_STATE state, const wchar_t *table);
