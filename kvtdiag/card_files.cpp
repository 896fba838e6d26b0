#include "card_files.h"

#include <windows.h>

#include <strsafe.h>

#include <cstdlib>
#include <cwchar>

#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "folder_flush.h"

namespace {

const wchar_t CARD_FILE_STEM[] = L"card-";
const wchar_t CARD_FILE_SUFFIX[] = L".dat";
// How far the numbers of a taken name go before the card is left unsaved.
const DWORD CARD_FILE_NUMBER_LIMIT = 9999;

// A path as long as Windows takes, and the card's part of the name.
const std::size_t PATH_CAPACITY = 32768 + 64;

// The serial number as it may stand in a file name: letters, digits and
// "-" kept, every other byte "_", so that no name is one Windows refuses
// or reads as a folder or a stream. A full field has no terminator.
void AppendSerialNumber(wchar_t *name, std::size_t capacity, const char *serial,
                        std::size_t size)
{
    std::size_t length = std::wcslen(name);
    for (std::size_t i = 0; i < size && serial[i] != '\0' && length + 1 < capacity; ++i) {
        const char c = serial[i];
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
        name[length++] = plain ? static_cast<wchar_t>(c) : L'_';
    }
    name[length] = L'\0';
}

// FOLDER\card-0x21-AB12CD34.dat, and with a number from 2 on
// FOLDER\card-0x21-AB12CD34.2.dat.
bool MakeCardPath(const wchar_t *folder, const FT_DEVICE_LIST_INFO_NODE &record, DWORD number,
                  wchar_t (&path)[PATH_CAPACITY])
{
    const std::size_t folderLength = std::wcslen(folder);
    const bool separated =
        folderLength > 0 && (folder[folderLength - 1] == L'\\' || folder[folderLength - 1] == L'/');
    if (FAILED(StringCchPrintfW(path, _countof(path), L"%s%s%s0x%lx", folder,
                                separated ? L"" : L"\\", CARD_FILE_STEM,
                                static_cast<unsigned long>(record.LocId)))) {
        return false;
    }
    if (record.SerialNumber[0] != '\0') {
        (void)StringCchCatW(path, _countof(path), L"-");
        AppendSerialNumber(path, _countof(path), record.SerialNumber,
                           sizeof record.SerialNumber);
    }
    wchar_t ending[16];
    if (number > 1) {
        (void)StringCchPrintfW(ending, _countof(ending), L".%lu%s",
                               static_cast<unsigned long>(number), CARD_FILE_SUFFIX);
    } else {
        (void)StringCchCopyW(ending, _countof(ending), CARD_FILE_SUFFIX);
    }
    return SUCCEEDED(StringCchCatW(path, _countof(path), ending));
}

// Large, so kept out of the stack.
wchar_t cardPath[PATH_CAPACITY];

}  // namespace

bool CanSaveCardsIn(const wchar_t *folder, wchar_t (&fullPath)[SAVE_FOLDER_CAPACITY],
                    wchar_t (&failure)[REFUSAL_CAPACITY])
{
    const DWORD length = GetFullPathNameW(folder, _countof(fullPath), fullPath, nullptr);
    if (length == 0 || length >= _countof(fullPath)) {
        DescribeFailure(failure, L"no card saved: the folder cannot be found",
                        length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    folder = fullPath;
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DescribeFailure(failure, L"no card saved: the folder cannot be found", GetLastError());
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        (void)StringCchCopyW(failure, _countof(failure), L"no card saved: not a folder");
        return false;
    }
    // The right to add a file, asked of the folder itself before any card
    // is read.
    const HANDLE handle = CreateFileW(folder, FILE_ADD_FILE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DescribeFailure(failure, L"no card saved: no file can be added to the folder",
                        GetLastError());
        return false;
    }
    CloseHandle(handle);
    return true;
}

bool SaveCardFile(const wchar_t *folder, const FT_DEVICE_LIST_INFO_NODE &record,
                  const unsigned char *bytes, std::size_t size, const wchar_t *&savedAs,
                  wchar_t (&failure)[REFUSAL_CAPACITY])
{
    savedAs = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (DWORD number = 1; file == INVALID_HANDLE_VALUE; ++number) {
        if (number > CARD_FILE_NUMBER_LIMIT || !MakeCardPath(folder, record, number, cardPath)) {
            (void)StringCchCopyW(failure, _countof(failure),
                                 L"not saved: no free name for its file in the folder");
            return false;
        }
        // Never opens a file that is there; shared for reading alone while
        // it is written, as the program's own dump is.
        file = CreateFileW(cardPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && !NameIsTaken(cardPath)) {
            DescribeFailure(failure, L"not saved: its file cannot be made", error);
            return false;
        }
    }
    if (!WriteDiagnosticsBytes(file, bytes, static_cast<DWORD>(size))) {
        DescribeFailure(failure, L"not saved: the disk did not take its file", GetLastError());
        DeleteFileW(cardPath);
        return false;
    }
    if (!FlushFolder(folder)) {
        DescribeFailure(failure, L"saved, but the folder's names may not be on the disk",
                        GetLastError());
        return false;
    }
    savedAs = cardPath;
    return true;
}
