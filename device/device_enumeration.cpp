#include "device_enumeration.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app_state.h"

namespace {

// The heap refuses a request for every byte there is, so a count whose
// product would wrap ends as a refused allocation instead of a short one.
std::size_t DeviceListBytes(DWORD count)
{
    const std::size_t recordSize = sizeof(FT_DEVICE_LIST_INFO_NODE);
    if (count > SIZE_MAX / recordSize) {
        return SIZE_MAX;
    }
    return static_cast<std::size_t>(count) * recordSize;
}

void PrintRecord(DWORD index, const FT_DEVICE_LIST_INFO_NODE &record)
{
    // The precision keeps the text fields within their bytes: the library
    // fills them to the brim without a terminator when the text is that long.
    std::printf("Dev %d:\n", static_cast<int>(index));
    std::printf("Flags=0x%x\n", static_cast<unsigned>(record.Flags));
    std::printf("Type=0x%x\n", static_cast<unsigned>(record.Type));
    std::printf("ID=0x%x\n", static_cast<unsigned>(record.ID));
    std::printf("LocId=0x%x\n", static_cast<unsigned>(record.LocId));
    std::printf("SerialNumber=%.*s\n", static_cast<int>(sizeof record.SerialNumber),
                record.SerialNumber);
    std::printf("Description=%.*s\n", static_cast<int>(sizeof record.Description),
                record.Description);
    std::printf("\n");
}

}  // namespace

FT_STATUS ListDeviceRecords(DWORD &count, FT_DEVICE_LIST_INFO_NODE *&records)
{
    const DWORD allocatedCount = count;
    records = static_cast<FT_DEVICE_LIST_INFO_NODE *>(std::malloc(DeviceListBytes(allocatedCount)));
    if (records == nullptr) {
        count = 0;
        return FT_OK;
    }
    const FT_STATUS status = FT_GetDeviceInfoList(records, &count);
    if (status != FT_OK) {
        // The records were not filled: offer none of them.
        count = 0;
        return status;
    }
    if (count > allocatedCount) {
        count = allocatedCount;
    }
    return FT_OK;
}

void EnumerateDevices()
{
    AppState.lastStatus = FT_CreateDeviceInfoList(&AppState.deviceCount);
    if (AppState.lastStatus != FT_OK) {
        std::printf("FT_CreateDeviceInfoList status not ok %d\n",
                    static_cast<int>(AppState.lastStatus));
        AppState.deviceCount = 0;
        return;
    }
    std::printf("Number of devices is %d\n", static_cast<int>(AppState.deviceCount));
    if (AppState.deviceCount == 0) {
        return;
    }

    AppState.lastStatus = ListDeviceRecords(AppState.deviceCount, AppState.deviceList);
    if (AppState.lastStatus != FT_OK) {
        return;
    }

    for (DWORD index = 0; index < AppState.deviceCount; ++index) {
        PrintRecord(index, AppState.deviceList[index]);
    }
}
