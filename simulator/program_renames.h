// The program's renames (its calls of kernel32.dll's MoveFileExW), sent
// through the simulator, which stands in for what no timing could make
// certain: another copy of the program in the same folder that makes its
// own diagnostics file in the very moment this one has renamed the earlier
// file away, between the program's rename and its own create; or that
// keeps the earlier file itself just before this one's rename; and the
// errors Windows' own renames give where Wine's give others.
#pragma once

#include <windows.h>

#include <string>

struct RENAME_SEAMS {
    // After each of the next `refills` renames that move a file away from
    // `refillName` (as the program gives it, compared ignoring case) and
    // succeed, a new file of that name is created at once, holding "made
    // by another copy K\n", K counting from 1.
    std::wstring refillName;
    DWORD refills;
    // Before the first rename away from `moveAwayName`, its file is moved to
    // `movedAwayTo`.
    std::wstring moveAwayName;
    std::wstring movedAwayTo;
    // Not 0: a rename onto a folder fails with this error, as Windows' own
    // rename may, and moves nothing.
    DWORD ontoFolderError;
};

// Sends the program's renames through the seams. Every call is logged,
// "MoveFileExW flags=0x8 -> 1" with its flags and result. False when the
// program imports no MoveFileExW.
bool SendRenamesThroughSeams(const RENAME_SEAMS &seams);
