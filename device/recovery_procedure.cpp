#include "recovery_procedure.h"

#include <cstring>
#include <cwchar>

#include "app_state.h"
#include "build_settings.h"
#include "diagnostics_dump.h"
#include "diagnostics_file_keeping.h"
#include "recovery_image.h"
#include "text_conversion.h"

namespace {

const wchar_t SUCCESS_CAPTION[] = L"Status";
const wchar_t SUCCESS_TEXT[] =
    L"Recovered!\n A diagnostics file was generated for use by the manufacturer. \n"
    L"Please send that file to " SUPPORT_EMAIL_ADDRESS;

bool DescriptionMatches(const FT_DEVICE_LIST_INFO_NODE &record, const wchar_t *selectionText)
{
    wchar_t *description = WidenDeviceText(record.Description, sizeof record.Description);
    if (description == nullptr) {
        return false;
    }
    const bool matches = std::wcscmp(description, selectionText) == 0;
    FreeWideText(description);
    return matches;
}

void RecoverDevice(const FT_DEVICE_LIST_INFO_NODE &record, HWND ownerWindow)
{
    // The library takes the description as a C string; a field filled to the
    // brim has no terminator of its own.
    char description[sizeof record.Description + 1];
    const std::size_t length = BoundedTextLength(record.Description, sizeof record.Description);
    std::memcpy(description, record.Description, length);
    description[length] = '\0';

    AppState.lastStatus = FT_OpenEx(description, FT_OPEN_BY_DESCRIPTION, &AppState.deviceHandle);
    if (AppState.lastStatus != FT_OK) {
        return;
    }
    AppState.lastStatus = DumpEepromToFile();
    if (AppState.lastStatus != FT_OK) {
        return;
    }
    AppState.lastStatus =
        FT_EEPROM_Program(AppState.deviceHandle, &xSeriesImage, sizeof xSeriesImage,
                          manufacturerText, manufacturerIdText, descriptionText, serialNumberText);
    if (AppState.lastStatus != FT_OK) {
        return;
    }
    MessageBoxW(ownerWindow, SUCCESS_TEXT, SUCCESS_CAPTION, MB_OK);
}

}  // namespace

void RecoverDevicesByDescription(const wchar_t *selectionText, HWND ownerWindow)
{
    ForgetKeptFileNumber();
    for (DWORD index = 0; index < AppState.deviceCount; ++index) {
        const FT_DEVICE_LIST_INFO_NODE &record = AppState.deviceList[index];
        if (DescriptionMatches(record, selectionText)) {
            RecoverDevice(record, ownerWindow);
        }
    }
}
