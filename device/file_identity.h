// Which file a name stands for, whatever name reaches it (a link, a name
// the disk takes for another, an 8.3 name): its volume and its index there.
#pragma once

#include <windows.h>

// ERROR_SUCCESS, or the system's error when no file can be opened at `path`
// or it has no identity (a device).
DWORD IdentifyFile(const wchar_t *path, BY_HANDLE_FILE_INFORMATION &identity);

bool SameFile(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other);
