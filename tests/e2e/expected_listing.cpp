#include "simulated_cards.h"

#include <cstdio>

namespace {

// Printable ASCII stays as it is; quotes, backslashes and every other byte
// are written as \xNN, which both the scenario reader and the log use.
std::string EscapedText(const std::string &text)
{
    std::string escaped;
    for (const char character : text) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            escaped += character;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            escaped += code;
        }
    }
    return escaped;
}

std::string Formatted(const char *format, unsigned long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

SimulatedCard CardDescribedAs(const std::string &description)
{
    return SimulatedCard{0x2, 0x9, 0x04036015, 0x21, "AB12CD34", description};
}

std::string DescriptionOfLength(std::size_t length)
{
    std::string description = "Varnhelm USB 3 Axis Card KVT";
    if (description.size() < length) {
        description += ' ';
    }
    for (char digit = '1'; description.size() < length; digit = digit == '9' ? '0' : digit + 1) {
        description += digit;
    }
    return description.substr(0, length);
}

std::string ScenarioText(const SimulatedLibrary &library)
{
    std::string text = "# written by the end-to-end tests\n";
    text += "create_status = " + std::to_string(library.createStatus) + "\n";
    for (const SimulatedCard &card : library.cards) {
        text += "[device]\n";
        text += Formatted("flags = 0x%lx\n", card.flags);
        text += Formatted("type = 0x%lx\n", card.type);
        text += Formatted("id = 0x%lx\n", card.id);
        text += Formatted("locid = 0x%lx\n", card.locId);
        text += "serial = \"" + EscapedText(card.serialNumber) + "\"\n";
        text += "description = \"" + EscapedText(card.description) + "\"\n";
    }
    return text;
}

std::string ExpectedListing(const SimulatedLibrary &library)
{
    if (library.createStatus != 0) {
        return "FT_CreateDeviceInfoList status not ok " + std::to_string(library.createStatus) +
               "\r\n";
    }
    std::string text = "Number of devices is " + std::to_string(library.cards.size()) + "\r\n";
    for (std::size_t index = 0; index < library.cards.size(); ++index) {
        const SimulatedCard &card = library.cards[index];
        text += "Dev " + std::to_string(index) + ":\r\n";
        text += Formatted("Flags=0x%lx\r\n", card.flags);
        text += Formatted("Type=0x%lx\r\n", card.type);
        text += Formatted("ID=0x%lx\r\n", card.id);
        text += Formatted("LocId=0x%lx\r\n", card.locId);
        text += "SerialNumber=" + card.serialNumber + "\r\n";
        text += "Description=" + card.description + "\r\n";
        text += "\r\n";
    }
    return text;
}

std::wstring WidenedDescription(const std::string &description)
{
    std::wstring wide;
    for (const char character : description) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(character));
    }
    return wide;
}

std::string QuotedAsLogged(const std::string &text)
{
    return "\"" + EscapedText(text) + "\"";
}
