// Keeps the diagnostics file that an earlier dump left in the working
// folder: before the next dump empties the file of the fixed name, it is
// renamed kvt_diagnostics_data.N.dat, N one more than the highest number
// there. The file is the only record of a card's state before its recovery.
#pragma once

#include <windows.h>

// The highest number a kept file may have. Once it is taken, no earlier
// file can be kept, and no card is dumped.
const DWORD KEPT_FILE_NUMBER_LIMIT = MAXDWORD;

// N of a name "kvt_diagnostics_data.N.dat" exactly: N in decimal, without
// leading zeros, 1 to KEPT_FILE_NUMBER_LIMIT. 0 for any other name.
DWORD KeptFileNumber(const wchar_t *name);

// Renames an existing diagnostics file of the fixed name to the next kept
// name, never replacing a file or folder; a taken name moves on to the next
// number. True when there was no such file or it was kept; false when it is
// there but could not be renamed, or whether it is there cannot be told.
bool KeepEarlierDiagnosticsFile();
