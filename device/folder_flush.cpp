#include "folder_flush.h"

#include <windows.h>

namespace {

// The folder cannot be opened for its flush, or the flush is refused as not
// supported or not permitted: FAT on older Windows, a network share, a user
// who may add files but not change the folder. There nothing else can be
// done, and the file's flush and the rename written through are what those
// file systems make stable. Any other error is the disk's own failure.
bool NoFolderFlushHere(DWORD error)
{
    switch (error) {
    case ERROR_INVALID_FUNCTION:   // no such request on this file system
    case ERROR_NOT_SUPPORTED:      // a share's server offers none
    case ERROR_INVALID_PARAMETER:  // no flush of a folder handle
    case ERROR_ACCESS_DENIED:      // no right to open the folder for writing
    case ERROR_SHARING_VIOLATION:  // another program holds it without sharing
        return true;
    default:
        return false;
    }
}

}  // namespace

bool FlushFolder(const wchar_t *folder)
{
    // Opened for writing, as the flush asks; a folder only with backup
    // semantics.
    const HANDLE handle = CreateFileW(folder, GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return NoFolderFlushHere(GetLastError());
    }
    const bool flushed = FlushFileBuffers(handle) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    return flushed || NoFolderFlushHere(error);
}
