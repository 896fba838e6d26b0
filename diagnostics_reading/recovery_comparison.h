// How a card came in, compared with the image that Quelbrin writes back.
#pragma once

#include "eeprom_decoding.h"

// What a recovered card holds; the release is not part of it. The texts
// are NUL-terminated UTF-16, as the card's descriptors hold them.
struct RECOVERY_EXPECTATION {
    unsigned vendorId;
    unsigned productId;
    bool selfPowered;
    unsigned maxPowerMilliamps;
    bool remoteWakeup;
    bool serialNumberEnabled;
    const wchar_t *manufacturer;
    const wchar_t *description;
    const wchar_t *serialNumber;
};

// The first that holds, in this order.
enum VERDICT_KIND {
    VERDICT_BLANK,             // words read, every one erased
    VERDICT_INCOMPLETE,        // the checksum word was not read
    VERDICT_CHECKSUM_INVALID,  // the chip would not take the configuration
    VERDICT_AS_RECOVERY_IMAGE,
    VERDICT_DIFFERS,  // valid, but differs in the fields marked
};

struct VERDICT {
    VERDICT_KIND kind;
    bool vendorIdDiffers;
    bool productIdDiffers;
    bool powerDiffers;
    bool remoteWakeupDiffers;
    bool serialNumberEnabledDiffers;
    bool manufacturerDiffers;
    bool descriptionDiffers;
    bool serialNumberDiffers;
};

VERDICT JudgeEeprom(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected);
