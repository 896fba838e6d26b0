#include "expected_listing.h"

#include "test_text.h"

std::string DescriptionOfLength(std::size_t length)
{
    std::string description = MAKERS_DESCRIPTION;
    if (description.size() < length) {
        description += ' ';
    }
    for (char digit = '1'; description.size() < length; digit = digit == '9' ? '0' : digit + 1) {
        description += digit;
    }
    return description.substr(0, length);
}

std::string ExpectedListing(const SimulatedLibrary &library)
{
    if (library.createStatus != 0) {
        return "FT_CreateDeviceInfoList status not ok " + std::to_string(library.createStatus) +
               "\r\n";
    }
    std::size_t count = 0;
    for (const SimulatedCard &card : library.cards) {
        count += card.copies;
    }
    std::string text = "Number of devices is " + std::to_string(count) + "\r\n";
    std::size_t index = 0;
    for (const SimulatedCard &card : library.cards) {
        for (unsigned copy = 0; copy < card.copies; ++copy, ++index) {
            text += "Dev " + std::to_string(index) + ":\r\n";
            text += Format("Flags=0x%lx\r\n", card.flags);
            text += Format("Type=0x%lx\r\n", card.type);
            text += Format("ID=0x%lx\r\n", card.id);
            text += Format("LocId=0x%lx\r\n", card.locId);
            text += "SerialNumber=" + card.serialNumber + "\r\n";
            text += "Description=" + card.description + "\r\n";
            text += "\r\n";
        }
    }
    return text;
}
