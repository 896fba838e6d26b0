// kvtdiag /cards: the attached cards read in place, through the device
// library that Quelbrin uses, loaded by Quelbrin's own loader and only
// here, so that reading files needs no driver. Of the library, only its
// list, open, read and close functions are called: nothing is ever written
// to a card. kvtdiag /restore finds, opens and reads its card with the same
// functions (card_restore.h).
#pragma once

#include <cstddef>

#include "device_library.h"
#include "diagnostics_file_format.h"

struct ATTACHED_DEVICES {
    DWORD count;
    FT_DEVICE_LIST_INFO_NODE *records;  // count of them, the caller's to free
};

// Loads the library and lists the attached devices. False, with one line on
// standard error, when the library or one of the functions the reading needs
// (and, for `writing`, FT_WriteEE) cannot be found, the list cannot be made
// or no device is attached.
bool ListAttachedDevices(ATTACHED_DEVICES &devices, bool writing = false);
void FreeAttachedDevices(ATTACHED_DEVICES &devices);

// What each card read is handed to: its name, the line that heads its
// report ("card 0, location 0x21, serial number ..., description ..."),
// ASCII; its words 0 up to the first read that failed, as a diagnostics
// file holds them (word k at byte 2k, low byte first); and the file it was
// kept in under /save, else null.
typedef void (*CARD_ACTION)(const char *name, std::size_t nameLength, const unsigned char *bytes,
                            std::size_t size, const wchar_t *keptAs, const void *context);

// Opens each FT-X card of the list by its location, reads its words, closes
// it and hands it to `action`, in the list's order. A device of another
// kind gets one line on standard error and is not read; so does a card that
// is held open elsewhere, cannot be told apart from another by its location,
// cannot be opened or closed, or whose reads stop part way. With a folder
// to save them in (a full path, else null), each card read whole is kept
// there first (card_files.h); one that cannot be gets one line too. True when every FT-X card was read whole, closed
// and, when asked, saved, and there was at least one.
bool ReadAttachedCards(const ATTACHED_DEVICES &devices, CARD_ACTION action, const void *context,
                       const wchar_t *saveFolder);

// For a command that picks one card: each device on standard error, one a
// line after two blanks, named as /cards names it ("card 0, location 0x21,
// serial number ..., description ...", "device 1, ..." for one of another
// kind).
void SayEachDevice(const ATTACHED_DEVICES &devices);

// Whether the device is an FT-X card, and whether another program holds it.
bool IsFtxCard(const FT_DEVICE_LIST_INFO_NODE &record);
bool IsHeldElsewhere(const FT_DEVICE_LIST_INFO_NODE &record);

// Whether another device that is not held elsewhere has the location of
// device `index`, so that an open by it could reach either.
bool SharesLocation(const ATTACHED_DEVICES &devices, DWORD index, DWORD &other);

// Opens the card by its location; the status of the open.
FT_STATUS OpenCardByLocation(const FT_DEVICE_LIST_INFO_NODE &record, FT_HANDLE &handle);

// Words 0 up to the first read that fails, as a diagnostics file holds
// them; the number of bytes they fill, and the status of the failed read.
std::size_t ReadCardWords(FT_HANDLE handle, unsigned char (&bytes)[DIAGNOSTICS_FILE_MAX_BYTES],
                          FT_STATUS &failure);
