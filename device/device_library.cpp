// Reaches the vendor's DLL at run time, so the program starts (and offers no
// device) on a machine without the driver.
#include "device_library.h"

namespace {

const wchar_t DEVICE_LIBRARY_FILE_NAME[] = L"ftd2xx.dll";

struct LIBRARY_ENTRIES {
    bool loaded;
    CreateDeviceInfoListProc createDeviceInfoList;
    GetDeviceInfoListProc getDeviceInfoList;
    OpenExProc openEx;
    ReadEEProc readEE;
    EepromProgramProc eepromProgram;
};

LIBRARY_ENTRIES libraryEntries;

// Loads the library once, at the first call. The search covers only the
// program's own folder and the system folder: never the working directory or
// PATH, where a planted DLL would run with the user's rights.
const LIBRARY_ENTRIES &Library()
{
    if (!libraryEntries.loaded) {
        libraryEntries.loaded = true;
        HMODULE library =
            LoadLibraryExW(DEVICE_LIBRARY_FILE_NAME, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (library != nullptr) {
            libraryEntries.createDeviceInfoList =
                FindEntry<CreateDeviceInfoListProc>(library, FT_CREATE_DEVICE_INFO_LIST_EXPORT);
            libraryEntries.getDeviceInfoList =
                FindEntry<GetDeviceInfoListProc>(library, FT_GET_DEVICE_INFO_LIST_EXPORT);
            libraryEntries.openEx = FindEntry<OpenExProc>(library, FT_OPEN_EX_EXPORT);
            libraryEntries.readEE = FindEntry<ReadEEProc>(library, FT_READ_EE_EXPORT);
            libraryEntries.eepromProgram =
                FindEntry<EepromProgramProc>(library, FT_EEPROM_PROGRAM_EXPORT);
        }
    }
    return libraryEntries;
}

}  // namespace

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
