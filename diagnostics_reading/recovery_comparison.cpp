#include "recovery_comparison.h"

#include "ftx_eeprom_layout.h"

namespace {

bool IsBlank(const DIAGNOSTICS_WORDS &words)
{
    if (words.count == 0) {
        return false;
    }
    for (std::size_t k = 0; k < words.count; ++k) {
        if (WordAt(words, k) != ERASED_WORD) {
            return false;
        }
    }
    return true;
}

// A field that could not be read never equals the image.
bool Differs(const DECODED_NUMBER &field, unsigned expected)
{
    return field.state != FIELD_READ || field.value != expected;
}

bool Differs(const DECODED_FLAG &field, bool expected)
{
    return field.state != FIELD_READ || field.set != expected;
}

bool Differs(const DECODED_POWER &field, bool selfPowered, unsigned maxPowerMilliamps)
{
    return field.state != FIELD_READ || field.selfPowered != selfPowered ||
           field.maxPowerMilliamps != maxPowerMilliamps;
}

bool Differs(const DECODED_STRING &field, const wchar_t *expected)
{
    if (field.state != FIELD_READ) {
        return true;
    }
    std::size_t i = 0;
    for (; i < field.length && expected[i] != L'\0'; ++i) {
        if (field.text[i] != static_cast<unsigned>(expected[i])) {
            return true;
        }
    }
    return i != field.length || expected[i] != L'\0';
}

}  // namespace

VERDICT JudgeEeprom(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected)
{
    VERDICT verdict = {};
    if (IsBlank(eeprom.words)) {
        verdict.kind = VERDICT_BLANK;
        return verdict;
    }
    if (eeprom.checksum.state != FIELD_READ) {
        verdict.kind = VERDICT_INCOMPLETE;
        return verdict;
    }
    if (eeprom.checksum.stored != eeprom.checksum.computed) {
        verdict.kind = VERDICT_CHECKSUM_INVALID;
        return verdict;
    }
    verdict.vendorIdDiffers = Differs(eeprom.vendorId, expected.vendorId);
    verdict.productIdDiffers = Differs(eeprom.productId, expected.productId);
    verdict.powerDiffers =
        Differs(eeprom.power, expected.selfPowered, expected.maxPowerMilliamps);
    verdict.remoteWakeupDiffers = Differs(eeprom.remoteWakeup, expected.remoteWakeup);
    verdict.serialNumberEnabledDiffers =
        Differs(eeprom.serialNumberEnabled, expected.serialNumberEnabled);
    verdict.manufacturerDiffers = Differs(eeprom.manufacturer, expected.manufacturer);
    verdict.descriptionDiffers = Differs(eeprom.description, expected.description);
    verdict.serialNumberDiffers = Differs(eeprom.serialNumber, expected.serialNumber);
    const bool anyDiffers = verdict.vendorIdDiffers || verdict.productIdDiffers ||
                            verdict.powerDiffers || verdict.remoteWakeupDiffers ||
                            verdict.serialNumberEnabledDiffers || verdict.manufacturerDiffers ||
                            verdict.descriptionDiffers || verdict.serialNumberDiffers;
    verdict.kind = anyDiffers ? VERDICT_DIFFERS : VERDICT_AS_RECOVERY_IMAGE;
    return verdict;
}
