// Keeps the diagnostics file that an earlier dump left in the working
// folder and creates the new one in its place: the file of the fixed name
// is renamed kvt_diagnostics_data.N.dat, N one more than the highest number
// there, and the new file is created only where no file of that name is.
// Each file is the only record of a card's state before its recovery.
#pragma once

#include <windows.h>

// The highest number a kept file may have. Once it is taken, no earlier
// file can be kept, and no card is dumped.
const DWORD KEPT_FILE_NUMBER_LIMIT = MAXDWORD;

// How often the new file's creation makes room again when a file of the
// fixed name is there again (another copy of the program made one, or the
// disk's names alias), before the card is left alone.
const int DIAGNOSTICS_FILE_ATTEMPTS = 8;

// N of a name "kvt_diagnostics_data.N.dat" as Windows compares names,
// ignoring case: N in decimal, without leading zeros, 1 to
// KEPT_FILE_NUMBER_LIMIT. 0 for any other name.
DWORD KeptFileNumber(const wchar_t *name);

// A press begins: the first keeping of the press searches the folder for
// the highest number, and the number it took serves the next cards.
void ForgetKeptFileNumber();

// Creates the diagnostics file of the fixed name new, for writing, shared
// for reading and writing but not deletion, so that nobody renames or
// replaces it while it is written; an earlier file of that name is first
// kept (never replacing a file or folder: a taken name moves on to the next
// number). INVALID_HANDLE_VALUE when no room can be made: the earlier file
// cannot be renamed, whether it is there cannot be told, a rename reported
// success but the fixed name still names the earlier file, or a file of
// that name kept coming back.
HANDLE CreateNewDiagnosticsFile();

// After a create or rename that failed: whether the name was taken, by the
// error or by a file or folder that is there.
bool NameIsTaken(const wchar_t *name);
