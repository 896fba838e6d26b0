#include "file_identity.h"

DWORD IdentifyFile(const wchar_t *path, BY_HANDLE_FILE_INFORMATION &identity)
{
    // Attributes alone, which no other handle's sharing refuses.
    const HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const DWORD error =
        GetFileInformationByHandle(handle, &identity) != 0 ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    return error;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other)
{
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
