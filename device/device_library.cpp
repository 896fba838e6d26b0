// Reaches the vendor's DLL at run time, so the program starts (and offers no
// device) on a machine without the driver.
#include "device_library.h"

#include <cstdlib>
#include <cwchar>

namespace {

// Wide for the loader, 8-bit for a message.
const wchar_t DEVICE_LIBRARY_FILE_NAME[] = L"" DEVICE_LIBRARY_FILE;
const char DEVICE_LIBRARY_FILE_NAME_TEXT[] = DEVICE_LIBRARY_FILE;

struct LIBRARY_ENTRIES {
    bool loaded;
    HMODULE library;
    CreateDeviceInfoListProc createDeviceInfoList;
    GetDeviceInfoListProc getDeviceInfoList;
    OpenExProc openEx;
    ReadEEProc readEE;
    EepromProgramProc eepromProgram;
    CloseProc close;
};

LIBRARY_ENTRIES libraryEntries;

void BindEntries(HMODULE library)
{
    libraryEntries.loaded = true;
    libraryEntries.library = library;
    if (library == nullptr) {
        return;
    }
    libraryEntries.createDeviceInfoList =
        FindEntry<CreateDeviceInfoListProc>(library, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
    libraryEntries.getDeviceInfoList =
        FindEntry<GetDeviceInfoListProc>(library, FT_GET_DEVICE_INFO_LIST_EXPORT);
    libraryEntries.openEx = FindEntry<OpenExProc>(library, FT_OPEN_EX_EXPORT);
    libraryEntries.readEE = FindEntry<ReadEEProc>(library, FT_READ_EE_EXPORT);
    libraryEntries.eepromProgram = FindEntry<EepromProgramProc>(library, FT_EEPROM_PROGRAM_EXPORT);
    libraryEntries.close = FindEntry<CloseProc>(library, FT_CLOSE_EXPORT);
}

// The longest path the wide functions take, in units, terminator included.
const std::size_t LONGEST_PATH = 32768;

// One load runs at a time, on the one thread, so one buffer serves.
wchar_t libraryPath[LONGEST_PATH];

// The length of the program's own folder, final backslash included, as it
// stands at the start of libraryPath; 0 when it cannot be told. A path that
// fills the buffer may have been cut short (on XP without a terminator), so
// it is not used.
std::size_t ProgramFolderLength()
{
    const DWORD length = GetModuleFileNameW(nullptr, libraryPath, _countof(libraryPath));
    if (length == 0 || length >= _countof(libraryPath)) {
        return 0;
    }
    for (DWORD end = length; end > 0; --end) {
        if (libraryPath[end - 1] == L'\\') {
            return end;
        }
    }
    return 0;
}

// The same for the system folder.
std::size_t SystemFolderLength()
{
    // One unit is kept for the backslash.
    const UINT length = GetSystemDirectoryW(libraryPath, _countof(libraryPath) - 1);
    if (length == 0 || length >= _countof(libraryPath) - 1) {
        return 0;
    }
    if (libraryPath[length - 1] == L'\\') {
        return length;
    }
    libraryPath[length] = L'\\';
    return length + 1;
}

// Loads fileName from the folder at the start of libraryPath, by its
// absolute path, so that no search takes place; the library's own
// dependencies are then looked for beside it first.
HMODULE LoadFromFolder(std::size_t folderLength, const wchar_t *fileName)
{
    const std::size_t nameLength = std::wcslen(fileName);
    if (folderLength == 0 || folderLength + nameLength >= _countof(libraryPath)) {
        return nullptr;
    }
    std::wmemcpy(libraryPath + folderLength, fileName, nameLength + 1);
    return LoadLibraryExW(libraryPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadByFullPath(const wchar_t *fileName)
{
    HMODULE library = LoadFromFolder(ProgramFolderLength(), fileName);
    if (library == nullptr) {
        library = LoadFromFolder(SystemFolderLength(), fileName);
    }
    return library;
}

// Loads the library once, at the first call. Either way only the program's
// own folder and the system folder are looked in: never the working folder
// or PATH, where a planted DLL would run with the user's rights.
const LIBRARY_ENTRIES &Library()
{
    if (!libraryEntries.loaded) {
        BindEntries(HasSafeSearch(GetModuleHandleW(L"kernel32.dll"))
                        ? LoadLibraryExW(DEVICE_LIBRARY_FILE_NAME, nullptr,
                                         LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
                        : LoadByFullPath(DEVICE_LIBRARY_FILE_NAME));
    }
    return libraryEntries;
}

}  // namespace

// The LOAD_LIBRARY_SEARCH_ flags came with AddDllDirectory: Windows 8 has
// them, Vista and 7 only with update KB2533623. Without them Windows 7
// refuses the call, and XP ignores the flag and searches the working folder
// and PATH as well.
bool HasSafeSearch(HMODULE kernel)
{
    return kernel != nullptr && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

void LoadDeviceLibraryByFullPath(const wchar_t *fileName)
{
    if (!libraryEntries.loaded) {
        BindEntries(LoadByFullPath(fileName));
    }
}

FT_STATUS WINAPI FT_CreateDeviceInfoList(DWORD *deviceCount)
{
    CreateDeviceInfoListProc entry = Library().createDeviceInfoList;
    return entry != nullptr ? entry(deviceCount) : LIBRARY_UNAVAILABLE;
}

FT_STATUS WINAPI FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *records, DWORD *deviceCount)
{
    GetDeviceInfoListProc entry = Library().getDeviceInfoList;
    return entry != nullptr ? entry(records, deviceCount) : LIBRARY_UNAVAILABLE;
}

FT_STATUS WINAPI FT_OpenEx(const void *argument, DWORD flags, FT_HANDLE *handle)
{
    OpenExProc entry = Library().openEx;
    return entry != nullptr ? entry(argument, flags, handle) : LIBRARY_UNAVAILABLE;
}

FT_STATUS WINAPI FT_ReadEE(FT_HANDLE handle, DWORD wordOffset, WORD *word)
{
    ReadEEProc entry = Library().readEE;
    return entry != nullptr ? entry(handle, wordOffset, word) : LIBRARY_UNAVAILABLE;
}

FT_STATUS WINAPI FT_EEPROM_Program(FT_HANDLE handle, const void *eepromData, DWORD eepromDataSize,
                                   const char *manufacturer, const char *manufacturerId,
                                   const char *description, const char *serialNumber)
{
    EepromProgramProc entry = Library().eepromProgram;
    return entry != nullptr ? entry(handle, eepromData, eepromDataSize, manufacturer,
                                    manufacturerId, description, serialNumber)
                            : LIBRARY_UNAVAILABLE;
}

FT_STATUS WINAPI FT_Close(FT_HANDLE handle)
{
    CloseProc entry = Library().close;
    return entry != nullptr ? entry(handle) : LIBRARY_UNAVAILABLE;
}

const char *MissingDeviceLibraryPart(const char *const *exportNames, std::size_t count)
{
    const HMODULE library = Library().library;
    if (library == nullptr) {
        return DEVICE_LIBRARY_FILE_NAME_TEXT;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (GetProcAddress(library, exportNames[i]) == nullptr) {
            return exportNames[i];
        }
    }
    return nullptr;
}
