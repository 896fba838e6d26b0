// Every status the simulator returns of its own accord, in one place. The
// small codes are those the real library uses for the same conditions; a
// scenario can still force any other value through its *_status keys.
#pragma once

#include "device_library.h"

const FT_STATUS SIM_INVALID_HANDLE = 1;      // unknown handle, or a device not opened
const FT_STATUS SIM_DEVICE_NOT_FOUND = 2;    // FT_OpenEx: no device has that description
const FT_STATUS SIM_DEVICE_NOT_OPENED = 3;   // FT_OpenEx: every match is open or held
const FT_STATUS SIM_IO_ERROR = 4;            // FT_ReadEE beyond the EEPROM; read_fail_status default
const FT_STATUS SIM_INVALID_PARAMETER = 6;   // a null pointer, or a record of the wrong size
const FT_STATUS SIM_NOT_SUPPORTED = 17;      // FT_OpenEx flags other than by description

// Far from the library's codes and from the program's own (0x1000 and up),
// so a broken scenario file cannot pass for a device failure.
const FT_STATUS SIM_SCENARIO_INVALID = 1000;
