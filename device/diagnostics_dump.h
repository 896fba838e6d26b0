// Saves the EEPROM words of the device in AppState.deviceHandle into the
// diagnostics file, before the recovery overwrites them.
#pragma once

#include "device_library.h"
#include "diagnostics_file_format.h"

extern const char DIAGNOSTICS_FILE_NAME[];

// The dump's result when the diagnostics file cannot be created, written or
// closed: the card's old words are not safe, so it must not be programmed.
const FT_STATUS DIAGNOSTICS_FILE_FAILED = 0x1001;

FT_STATUS DumpEepromToFile();
