// A test's stand-in for another copy of the program in the same folder that
// makes its own diagnostics file in the very moment this one has renamed the
// earlier file away: between the program's rename and its own create,
// which no timing could make certain. The program's calls of MoveFileExW
// (its import from kernel32.dll) are sent through the simulator for that.
#pragma once

#include <windows.h>

#include <string>

// After each of the next `count` renames that move a file away from `name`
// (as the program gives it, compared ignoring case) and succeed, a new file
// `name` is created at once, holding "made by another copy K\n", K counting
// from 1. Every call is logged, "MoveFileExW flags=0x8 -> 1" with its flags
// and result. False when the program imports no MoveFileExW.
bool RefillAfterRenames(const std::wstring &name, DWORD count);
