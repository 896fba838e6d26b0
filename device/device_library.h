// The operations of the vendor's D2XX device library that the programs use
// (kvtdiag lists, opens, reads and closes, and writes words only to restore
// a card from its file), with our own declarations
// of the types they exchange. The library is a closed DLL reached at run
// time (see device_library.cpp); the layouts below are those of its 32-bit
// build and are pinned by static_asserts.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

typedef std::uint32_t FT_STATUS;
typedef void *FT_HANDLE;

const FT_STATUS FT_OK = 0;

// Our own statuses lie above the library's small codes, so a log or the
// listing tells them apart. This one stands for a library or export that
// could not be found.
const FT_STATUS LIBRARY_UNAVAILABLE = 0x1000;

// Flags of FT_OpenEx. By location, its first argument is the record's
// LocId itself, widened to a pointer, not the address of one.
const DWORD FT_OPEN_BY_DESCRIPTION = 2;
const DWORD FT_OPEN_BY_LOCATION = 4;

// Bit 0 of a record's Flags: the device is open, here or in another
// program; one open elsewhere is listed without its other fields.
const DWORD FT_FLAGS_OPENED = 1;

// FT_EEPROM_HEADER.deviceType of the FT-X series.
const DWORD FT_DEVICE_X_SERIES = 9;

// Sizes of the text fields of a device record, in bytes, terminator included
// when the library leaves room for one (it does not always).
const std::size_t DEVICE_SERIAL_NUMBER_SIZE = 16;
const std::size_t DEVICE_DESCRIPTION_SIZE = 64;

struct FT_DEVICE_LIST_INFO_NODE {
    DWORD Flags;
    DWORD Type;
    DWORD ID;
    DWORD LocId;
    char SerialNumber[DEVICE_SERIAL_NUMBER_SIZE];
    char Description[DEVICE_DESCRIPTION_SIZE];
    FT_HANDLE ftHandle;  // never read by the program
};

struct FT_EEPROM_HEADER {
    DWORD deviceType;
    WORD VendorId;
    WORD ProductId;
    UCHAR SerNumEnable;
    WORD MaxPower;  // milliamperes
    UCHAR SelfPowered;
    UCHAR RemoteWakeup;
    UCHAR PullDownEnable;
};

struct FT_EEPROM_X_SERIES {
    FT_EEPROM_HEADER common;
    // The chip-specific options. The program leaves every one of them zero,
    // so they are kept as the bytes they occupy.
    UCHAR xSeriesOptions[40];
};

#if defined(_WIN64)
#error "The device layouts here are those of the 32-bit library."
#endif

static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == 100, "device record size");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, Flags) == 0, "Flags offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, Type) == 4, "Type offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, ID) == 8, "ID offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, LocId) == 12, "LocId offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, SerialNumber) == 16, "SerialNumber offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, Description) == 32, "Description offset");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, ftHandle) == 96, "ftHandle offset");

static_assert(sizeof(FT_EEPROM_HEADER) == 16, "EEPROM header size");
static_assert(offsetof(FT_EEPROM_HEADER, deviceType) == 0, "deviceType offset");
static_assert(offsetof(FT_EEPROM_HEADER, VendorId) == 4, "VendorId offset");
static_assert(offsetof(FT_EEPROM_HEADER, ProductId) == 6, "ProductId offset");
static_assert(offsetof(FT_EEPROM_HEADER, SerNumEnable) == 8, "SerNumEnable offset");
static_assert(offsetof(FT_EEPROM_HEADER, MaxPower) == 10, "MaxPower offset");
static_assert(offsetof(FT_EEPROM_HEADER, SelfPowered) == 12, "SelfPowered offset");
static_assert(offsetof(FT_EEPROM_HEADER, RemoteWakeup) == 13, "RemoteWakeup offset");
static_assert(offsetof(FT_EEPROM_HEADER, PullDownEnable) == 14, "PullDownEnable offset");

static_assert(sizeof(FT_EEPROM_X_SERIES) == 56, "X-series EEPROM record size");
static_assert(offsetof(FT_EEPROM_X_SERIES, common) == 0, "common offset");

// The library's export names, undecorated, as GetProcAddress finds them.
#define FT_CREATE_DEVICE_INFO_LIST_EXPORT "FT_CreateDeviceInfoList"
#define FT_GET_DEVICE_INFO_LIST_EXPORT "FT_GetDeviceInfoList"
#define FT_OPEN_EX_EXPORT "FT_OpenEx"
#define FT_READ_EE_EXPORT "FT_ReadEE"
#define FT_EEPROM_PROGRAM_EXPORT "FT_EEPROM_Program"
#define FT_CLOSE_EXPORT "FT_Close"
#define FT_WRITE_EE_EXPORT "FT_WriteEE"

// The library's file name, 8-bit as a message names it.
#define DEVICE_LIBRARY_FILE "ftd2xx.dll"

// The exports' own signatures, for the pointers GetProcAddress gives.
typedef FT_STATUS(WINAPI *CreateDeviceInfoListProc)(DWORD *);
typedef FT_STATUS(WINAPI *GetDeviceInfoListProc)(FT_DEVICE_LIST_INFO_NODE *, DWORD *);
typedef FT_STATUS(WINAPI *OpenExProc)(const void *, DWORD, FT_HANDLE *);
typedef FT_STATUS(WINAPI *ReadEEProc)(FT_HANDLE, DWORD, WORD *);
typedef FT_STATUS(WINAPI *EepromProgramProc)(FT_HANDLE, const void *, DWORD, const char *,
                                             const char *, const char *, const char *);
typedef FT_STATUS(WINAPI *CloseProc)(FT_HANDLE);
typedef FT_STATUS(WINAPI *WriteEEProc)(FT_HANDLE, DWORD, WORD);

// An export of a loaded library, or null when it has none. FARPROC is the
// loader's generic code pointer; every entry is cast back to the exact
// signature the library exports it with.
template <typename Proc>
Proc FindEntry(HMODULE library, const char *exportName)
{
    return reinterpret_cast<Proc>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, exportName)));
}

// The operations, with C linkage as the library exports them. In the
// program each returns a status other than FT_OK, instead of failing the
// process, when the library or its export cannot be found.
extern "C" {
FT_STATUS WINAPI FT_CreateDeviceInfoList(DWORD *deviceCount);
FT_STATUS WINAPI FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *records, DWORD *deviceCount);
FT_STATUS WINAPI FT_OpenEx(const void *argument, DWORD flags, FT_HANDLE *handle);
FT_STATUS WINAPI FT_ReadEE(FT_HANDLE handle, DWORD wordOffset, WORD *word);
FT_STATUS WINAPI FT_EEPROM_Program(FT_HANDLE handle, const void *eepromData, DWORD eepromDataSize,
                                   const char *manufacturer, const char *manufacturerId,
                                   const char *description, const char *serialNumber);
FT_STATUS WINAPI FT_Close(FT_HANDLE handle);
// Only kvtdiag's restore writes words, so only kvtdiag links it
// (device_library_writing.cpp): Quelbrin's program stays as it was.
FT_STATUS WINAPI FT_WriteEE(FT_HANDLE handle, DWORD wordOffset, WORD value);
}

// For a caller that tells the user what is missing, where the operations
// would only return LIBRARY_UNAVAILABLE: loads the library as the first
// operation would, then returns null when it was found with every export
// named in `exportNames`; otherwise the library's file name when it was not
// found at all, or the first of those exports it lacks.
const char *MissingDeviceLibraryPart(const char *const *exportNames, std::size_t count);

// The library is loaded at the first operation, only from the program's own
// folder or the system folder. Where the system's loader has the safe search
// flags it looks there itself; elsewhere (Windows 7 without KB2533623, XP)
// the library is loaded by its absolute path in each folder in turn.
//
// The choice between the two: true when `kernel`, the system's kernel32.dll
// in the program, exports AddDllDirectory, which came with the safe search
// flags; false chooses the absolute paths.
bool HasSafeSearch(HMODULE kernel);

// Takes the second way on any system, with the given file name: binds the
// operations to fileName loaded by absolute path from the program's own
// folder, or else from the system folder. Does nothing once a library has
// been looked for. The loader's tests use it; the program does not.
void LoadDeviceLibraryByFullPath(const wchar_t *fileName);
