// The floor of the cards' benchmark: what kvtdiag /cards must do with the
// device library and nothing else. It loads ftd2xx.dll from its own folder,
// lists the devices, and opens each one by its location, reads its words 0
// to 128 and closes it. Given a diagnostics file, it is the floor of the
// restore's benchmark instead: before the close it also writes the
// configuration words that differ from the file's, the checksum last, and
// reads those words back, as kvtdiag /restore does, with nothing kept or
// checked. It prints nothing; the exit code is 0 when every call succeeded.
//
//   card_floor [FILE]
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "device_library.h"
#include "diagnostics_file_format.h"
#include "ftx_eeprom_layout.h"

namespace {

WORD fileWords[EEPROM_DUMP_WORDS];
WORD cardWords[EEPROM_DUMP_WORDS];

bool ReadFileWords(const wchar_t *path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0;
    const bool read = file != INVALID_HANDLE_VALUE &&
                      ReadFile(file, fileWords, sizeof fileWords, &got, nullptr) != 0 &&
                      got == sizeof fileWords;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return read;
}

// The restore's calls on an open card whose words were read.
bool WriteAndReadBack(FT_HANDLE handle, WriteEEProc writeEE, ReadEEProc readEE)
{
    bool allDone = true;
    for (DWORD k = 0; k <= FTX_CHECKSUM_WORD; ++k) {
        if (k != FTX_CHECKSUM_WORD && IsFtxWritableConfigurationWord(k) &&
            cardWords[k] != fileWords[k]) {
            allDone = writeEE(handle, k, fileWords[k]) == FT_OK && allDone;
        }
    }
    if (cardWords[FTX_CHECKSUM_WORD] != fileWords[FTX_CHECKSUM_WORD]) {
        allDone = writeEE(handle, FTX_CHECKSUM_WORD, fileWords[FTX_CHECKSUM_WORD]) == FT_OK &&
                  allDone;
    }
    for (DWORD k = 0; k <= FTX_CHECKSUM_WORD; ++k) {
        WORD word = 0;
        allDone = !IsFtxWritableConfigurationWord(k) ||
                  (readEE(handle, k, &word) == FT_OK && allDone);
    }
    return allDone;
}

bool ReadEveryCard(const wchar_t *restoreFrom)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, _countof(path));
    DWORD folderEnd = length;
    while (folderEnd > 0 && path[folderEnd - 1] != L'\\') {
        --folderEnd;
    }
    const wchar_t fileName[] = L"ftd2xx.dll";
    if (length == 0 || length >= _countof(path) || folderEnd + _countof(fileName) > _countof(path)) {
        return false;
    }
    for (std::size_t i = 0; i < _countof(fileName); ++i) {
        path[folderEnd + i] = fileName[i];
    }
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) {
        return false;
    }
    auto createList = FindEntry<CreateDeviceInfoListProc>(library, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    auto getList = FindEntry<GetDeviceInfoListProc>(library, FT_GET_DEVICE_INFO_LIST_EXPORT);
    auto openEx = FindEntry<OpenExProc>(library, FT_OPEN_EX_EXPORT);
    auto readEE = FindEntry<ReadEEProc>(library, FT_READ_EE_EXPORT);
    auto close = FindEntry<CloseProc>(library, FT_CLOSE_EXPORT);
    auto writeEE = FindEntry<WriteEEProc>(library, FT_WRITE_EE_EXPORT);
    if (createList == nullptr || getList == nullptr || openEx == nullptr || readEE == nullptr ||
        close == nullptr || (restoreFrom != nullptr && (writeEE == nullptr ||
                                                        !ReadFileWords(restoreFrom)))) {
        return false;
    }
    DWORD count = 0;
    if (createList(&count) != FT_OK || count == 0) {
        return false;
    }
    auto *records = static_cast<FT_DEVICE_LIST_INFO_NODE *>(
        std::calloc(count, sizeof(FT_DEVICE_LIST_INFO_NODE)));
    if (records == nullptr || getList(records, &count) != FT_OK) {
        return false;
    }
    bool allRead = true;
    for (DWORD i = 0; i < count; ++i) {
        FT_HANDLE handle = nullptr;
        if (openEx(reinterpret_cast<const void *>(static_cast<std::uintptr_t>(records[i].LocId)),
                   FT_OPEN_BY_LOCATION, &handle) != FT_OK) {
            allRead = false;
            continue;
        }
        for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
            allRead = readEE(handle, offset, &cardWords[offset]) == FT_OK && allRead;
        }
        if (restoreFrom != nullptr) {
            allRead = WriteAndReadBack(handle, writeEE, readEE) && allRead;
        }
        allRead = close(handle) == FT_OK && allRead;
    }
    std::free(records);
    return allRead;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    return ReadEveryCard(argc > 1 ? argv[1] : nullptr) ? 0 : 1;
}
