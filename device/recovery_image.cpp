#include "recovery_image.h"

#include "build_settings.h"

namespace {

const WORD RECOVERY_VENDOR_ID = 0x0403;
const WORD RECOVERY_PRODUCT_ID = 0x6015;

// The IDs are filled in at start-up, by AssembleRecoveryImage.
FT_EEPROM_HEADER headerTemplate = {
    FT_DEVICE_X_SERIES,
    0,   // VendorId
    0,   // ProductId
    1,   // SerNumEnable
    90,  // MaxPower, mA
    0,   // SelfPowered: bus-powered
    0,   // RemoteWakeup
    0,   // PullDownEnable
};

FT_EEPROM_X_SERIES assembledImage;

void AssembleRecoveryImage() noexcept
{
    headerTemplate.VendorId = RECOVERY_VENDOR_ID;
    headerTemplate.ProductId = RECOVERY_PRODUCT_ID;
    assembledImage.common = headerTemplate;
}

// Runs among the static initialisers, before wWinMain.
const bool recoveryImageAssembled = (AssembleRecoveryImage(), true);

}  // namespace

// The rest of the program sees the image read-only.
const FT_EEPROM_X_SERIES &xSeriesImage = assembledImage;

const char manufacturerText[9] = "Varnhelm";
const char manufacturerIdText[64] = "";
const char descriptionText[29] = "Varnhelm USB 3 Axis Card KVT";
const char serialNumberText[64] = "";
const char versionText[12] = VERSION_TEXT;
