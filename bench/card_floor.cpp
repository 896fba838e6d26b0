// The floor of the cards' benchmark: what kvtdiag /cards must do with the
// device library and nothing else. It loads ftd2xx.dll from its own folder,
// lists the devices, and opens each one by its location, reads its words 0
// to 128 and closes it. It prints nothing; the exit code is 0 when every
// call succeeded.
//
//   card_floor
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "device_library.h"
#include "diagnostics_file_format.h"

namespace {

bool ReadEveryCard()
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
    if (createList == nullptr || getList == nullptr || openEx == nullptr || readEE == nullptr ||
        close == nullptr) {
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
            WORD word = 0;
            allRead = readEE(handle, offset, &word) == FT_OK && allRead;
        }
        allRead = close(handle) == FT_OK && allRead;
    }
    std::free(records);
    return allRead;
}

}  // namespace

int wmain()
{
    return ReadEveryCard() ? 0 : 1;
}
