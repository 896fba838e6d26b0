// kvtdiag /restore FILE [/at LOCATION] [/anyway] [/save FOLDER]: the
// arguments of the one command that writes to a card, read on their own,
// in any order.
#pragma once

#include <windows.h>

struct RESTORE_REQUEST {
    const wchar_t *file;        // the diagnostics file to restore from
    bool atLocation;            // /at: the card at `location`
    DWORD location;             // as /cards prints it
    bool anyway;                // /anyway: past an invalid checksum or another card's file
    const wchar_t *saveFolder;  // /save: where the card is kept; null: FILE's folder
    // A mistake in the arguments, and the argument it is about (or null).
    const wchar_t *mistake;
    const wchar_t *mistakeArgument;
};

typedef bool (*OPTION_TEST)(const wchar_t *argument);

// True when the arguments ask for /restore, and for no help or version,
// which `isHelpOrVersion` tells: then `request` holds them, or their
// mistake.
bool ReadRestoreArguments(int argc, wchar_t **argv, OPTION_TEST isHelpOrVersion,
                          RESTORE_REQUEST &request);
