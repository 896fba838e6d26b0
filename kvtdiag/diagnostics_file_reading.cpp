#include "diagnostics_file_reading.h"

#include <windows.h>

#include <strsafe.h>

#include <cstdlib>

namespace {

void Refuse(DIAGNOSTICS_FILE &file, const wchar_t *what)
{
    // Every refusal fits; a longer one would be cut, never overrun.
    (void)StringCchCopyW(file.refusal, _countof(file.refusal), what);
}

// Up to one byte more than a diagnostics file holds, so that a larger one
// is told apart without reading it all. A file on a disk, the only kind
// read, comes short only at its end, so one call reads it whole.
bool ReadAtMostOneByteTooMany(HANDLE handle, DIAGNOSTICS_FILE &file, DWORD &error)
{
    DWORD got = 0;
    if (ReadFile(handle, file.bytes, sizeof file.bytes, &got, nullptr) == 0) {
        error = GetLastError();
        return false;
    }
    file.size = got;
    return true;
}

}  // namespace

void DescribeFailure(wchar_t (&text)[REFUSAL_CAPACITY], const wchar_t *what, unsigned long error)
{
    wchar_t message[160] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, message, _countof(message), nullptr);
    while (length > 0 && (message[length - 1] == L'\n' || message[length - 1] == L'\r' ||
                          message[length - 1] == L' ' || message[length - 1] == L'.')) {
        message[--length] = L'\0';
    }
    (void)StringCchPrintfW(text, _countof(text), L"%ls (Windows error %lu%ls%ls)", what, error,
                           length > 0 ? L", " : L"", message);
}

bool ReadDiagnosticsFile(const wchar_t *path, DIAGNOSTICS_FILE &file)
{
    file.size = 0;
    file.refusal[0] = L'\0';
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DescribeFailure(file.refusal, L"cannot be opened", GetLastError());
        return false;
    }
    DWORD error = 0;
    // A device or a pipe could keep the reader waiting for ever.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        Refuse(file, L"not a diagnostics file: not a file on a disk");
    } else if (!ReadAtMostOneByteTooMany(handle, file, error)) {
        DescribeFailure(file.refusal, L"cannot be read", error);
    } else if (file.size > DIAGNOSTICS_FILE_MAX_BYTES) {
        (void)StringCchPrintfW(file.refusal, _countof(file.refusal),
                               L"not a diagnostics file: larger than %u bytes",
                               DIAGNOSTICS_FILE_MAX_BYTES);
    } else if (file.size % 2 != 0) {
        (void)StringCchPrintfW(file.refusal, _countof(file.refusal),
                               L"not a diagnostics file: its size, %u bytes, is odd",
                               static_cast<unsigned>(file.size));
    }
    CloseHandle(handle);
    return file.refusal[0] == L'\0';
}
