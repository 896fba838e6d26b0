#include "recovery_expectation.h"

#include "recovery_image.h"
#include "text_conversion.h"

bool MakeRecoveryExpectation(RECOVERY_EXPECTATION &expected)
{
    const FT_EEPROM_HEADER &header = xSeriesImage.common;
    expected.vendorId = header.VendorId;
    expected.productId = header.ProductId;
    expected.selfPowered = header.SelfPowered != 0;
    expected.maxPowerMilliamps = header.MaxPower;
    expected.remoteWakeup = header.RemoteWakeup != 0;
    expected.serialNumberEnabled = header.SerNumEnable != 0;
    // The card's descriptors hold the 8-bit strings it was given, a byte a unit.
    expected.manufacturer = WidenDeviceText(manufacturerText, sizeof manufacturerText);
    expected.description = WidenDeviceText(descriptionText, sizeof descriptionText);
    expected.serialNumber = WidenDeviceText(serialNumberText, sizeof serialNumberText);
    if (expected.manufacturer == nullptr || expected.description == nullptr ||
        expected.serialNumber == nullptr) {
        FreeRecoveryExpectation(expected);
        return false;
    }
    return true;
}

void FreeRecoveryExpectation(RECOVERY_EXPECTATION &expected)
{
    const wchar_t **texts[] = {&expected.manufacturer, &expected.description,
                               &expected.serialNumber};
    for (const wchar_t **text : texts) {
        FreeWideText(const_cast<wchar_t *>(*text));
        *text = nullptr;
    }
}
