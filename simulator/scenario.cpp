#include "scenario.h"

#include "ftx_image.h"
#include "statuses.h"
#include "text_conversion.h"

#include <cstring>

const char *const OPERATION_NAMES[OPERATION_COUNT] = {
    "FT_CreateDeviceInfoList", "FT_GetDeviceInfoList", "FT_OpenEx", "FT_ReadEE",
    "FT_EEPROM_Program", "FT_Close", "FT_WriteEE"};

namespace {

const DWORD DEFAULT_FLAGS = 0x2;
// Vendor 0x0403 in the high half and product 0x6015 in the low, the pair DefaultCardEeprom writes.
const DWORD DEFAULT_ID = 0x04036015;
const DWORD DEFAULT_CARD_LOC_ID = 0x21;
const char DEFAULT_CARD_MANUFACTURER[] = "Varnhelm";
const char DEFAULT_CARD_DESCRIPTION[] = "Varnhelm USB 3 Axis Card KVT";
const char DEFAULT_CARD_SERIAL_NUMBER[] = "AB12CD34";

void CopyText(unsigned char *field, std::size_t capacity, const char *text)
{
    // The zeros pad a short text; one that fills the field leaves no terminator.
    std::memset(field, 0, capacity);
    std::memcpy(field, text, BoundedTextLength(text, capacity));
}

}  // namespace

// An FT-X image as the maker's programming tool leaves it: the card's
// configuration, its strings from byte 0xA0, the user area and the chip's
// factory words left zero, the checksum in word 0x7F, then an erased word.
std::vector<WORD> DefaultCardEeprom()
{
    const std::size_t IMAGE_WORDS = 0x80;
    std::vector<WORD> words(IMAGE_WORDS, 0);
    words[0x03] = 0x1000;  // device release
    FT_EEPROM_X_SERIES record = FT_EEPROM_X_SERIES();
    record.common.deviceType = FT_DEVICE_X_SERIES;
    record.common.VendorId = 0x0403;
    record.common.ProductId = 0x6015;
    record.common.SerNumEnable = 1;
    record.common.MaxPower = 90;  // bus powered
    WriteFtxImage(words, record, DEFAULT_CARD_MANUFACTURER, DEFAULT_CARD_DESCRIPTION,
                  DEFAULT_CARD_SERIAL_NUMBER);
    // This is word 128, so the image has 129 words.
    words.push_back(0xFFFF);
    return words;
}

SimulatedDevice BlankDevice()
{
    SimulatedDevice device = SimulatedDevice();
    device.flags = DEFAULT_FLAGS;
    device.type = FT_DEVICE_X_SERIES;
    device.id = DEFAULT_ID;
    device.readFailStatus = SIM_IO_ERROR;
    device.writeFailStatus = SIM_IO_ERROR;
    device.eepromWords = DEFAULT_EEPROM_WORDS;
    return device;
}

void ResetScenario(Scenario &scenario)
{
    scenario = Scenario();
    scenario.valid = true;
    // A file that gives refill_after_rename without refill_count gets one refill.
    scenario.refillCount = 1;
}

void ListFromWords(SimulatedDevice &device)
{
    ReadFtxListing(device.eeprom, device.serialNumber, _countof(device.serialNumber),
                   device.description, _countof(device.description));
}

void LoadDefaultScenario(Scenario &scenario)
{
    ResetScenario(scenario);
    SimulatedDevice device = BlankDevice();
    device.locId = DEFAULT_CARD_LOC_ID;
    CopyText(device.serialNumber, _countof(device.serialNumber), DEFAULT_CARD_SERIAL_NUMBER);
    CopyText(device.description, _countof(device.description), DEFAULT_CARD_DESCRIPTION);
    device.eeprom = DefaultCardEeprom();
    scenario.devices.push_back(device);
}
