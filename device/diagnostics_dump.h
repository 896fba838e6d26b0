// Saves the EEPROM words of the device in AppState.deviceHandle into the
// diagnostics file, before the recovery overwrites them.
#pragma once

#include "device_library.h"
#include "diagnostics_file_format.h"

// The file's name, a bare name in the working folder: the stem, then the
// suffix. An earlier file is kept under the stem, a number and the suffix.
#define DIAGNOSTICS_FILE_STEM "kvt_diagnostics_data"
#define DIAGNOSTICS_FILE_SUFFIX ".dat"
extern const char DIAGNOSTICS_FILE_NAME[];

// The dump's result when an earlier diagnostics file cannot be kept, or the
// new one cannot be created, written or closed: the card's old words are not
// safe, so it must not be programmed.
const FT_STATUS DIAGNOSTICS_FILE_FAILED = 0x1001;

FT_STATUS DumpEepromToFile();

// Writes a diagnostics file's bytes into the file just created, flushes it
// to the disk and closes it. True when all of that succeeded.
bool WriteDiagnosticsBytes(HANDLE file, const unsigned char *bytes, DWORD length);
