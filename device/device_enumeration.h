// The start-up enumeration: fills AppState's device list and prints the
// developers' listing to standard output; and the list itself, which
// kvtdiag reads the attached cards from.
#pragma once

#include "device_library.h"

void EnumerateDevices();

// The records of the `count` devices that FT_CreateDeviceInfoList counted,
// in a heap block the caller keeps; `count` then says how many were filled,
// never more than it said before. Returns the list call's status, with
// `count` 0 when it failed; when the heap refuses the block, `records` is
// null, `count` 0 and the status FT_OK.
FT_STATUS ListDeviceRecords(DWORD &count, FT_DEVICE_LIST_INFO_NODE *&records);
