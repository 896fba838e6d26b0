// kvtdiag /cards /save FOLDER: each card read whole is also kept in FOLDER
// as a diagnostics file of the format Quelbrin writes, so that the maker
// keeps a returned card's memory before repairing it. The file is named for
// the card: "card-0x21-AB12CD34.dat" for the card at location 0x21 whose
// serial number is AB12CD34, "card-0x21.dat" for one without; a name that
// is taken gets the next free number, "card-0x21.2.dat" and on. Each file
// is created new, never replacing another, and flushed to the disk with
// the folder's names.
#pragma once

#include <cstddef>

#include "device_library.h"
#include "diagnostics_file_reading.h"

// The longest path the system takes, terminator included.
const std::size_t SAVE_FOLDER_CAPACITY = 32768;

// FOLDER as a full path in `fullPath`, resolved once, so that "X:" (the
// current folder of drive X) is checked, given the files and flushed as
// the same folder. False, with the reason in `failure`, when it is no
// folder that files can be added to.
bool CanSaveCardsIn(const wchar_t *folder, wchar_t (&fullPath)[SAVE_FOLDER_CAPACITY],
                    wchar_t (&failure)[REFUSAL_CAPACITY]);

// The card's words, `size` bytes of them, as a new file in FOLDER (a full
// path), whose path is then in `savedAs` until the next save. False, with
// the reason in `failure`, when the file could not be made, written or
// made stable; a file begun is then removed.
bool SaveCardFile(const wchar_t *folder, const FT_DEVICE_LIST_INFO_NODE &record,
                  const unsigned char *bytes, std::size_t size, const wchar_t *&savedAs,
                  wchar_t (&failure)[REFUSAL_CAPACITY]);
