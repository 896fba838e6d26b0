#include "scenario_builder.h"

#include "test_text.h"

SimulatedCard Card(const std::string &description, const std::string &behaviour)
{
    SimulatedCard card;
    card.description = description;
    card.behaviour = behaviour;
    return card;
}

SimulatedCard CardAt(DWORD location, const std::string &description, const std::string &behaviour)
{
    SimulatedCard card = Card(description, behaviour);
    card.locId = location;
    return card;
}

SimulatedLibrary LibraryOf(const std::vector<std::string> &descriptions)
{
    SimulatedLibrary library;
    DWORD location = 0x21;
    for (const std::string &description : descriptions) {
        SimulatedCard card = Card(description);
        card.locId = location++;
        library.cards.push_back(card);
    }
    return library;
}

std::string ScenarioText(const SimulatedLibrary &library)
{
    std::string text = "# written by the test harness\n";
    text += Format("create_status = %lu\n", library.createStatus);
    text += library.settings;
    for (const SimulatedCard &card : library.cards) {
        text += card.copies == 1 ? "[device]\n" : Format("[device * %u]\n", card.copies);
        text += Format("flags = 0x%lx\n", card.flags);
        text += Format("type = 0x%lx\n", card.type);
        text += Format("id = 0x%lx\n", card.id);
        text += Format("locid = 0x%lx\n", card.locId);
        text += "serial = " + Quoted(card.serialNumber) + "\n";
        text += "description = " + Quoted(card.description) + "\n";
        text += card.behaviour;
    }
    return text;
}

std::string EepromLine(const std::vector<std::uint16_t> &words)
{
    std::string line = "eeprom =";
    for (const unsigned word : words) {
        line += Format(" 0x%04x", word);
    }
    return line + "\n";
}

std::string Quoted(const std::string &bytes)
{
    std::string quoted = "\"";
    for (const char character : bytes) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            quoted += character;
        } else {
            quoted += Format("\\x%02x", static_cast<unsigned>(byte));
        }
    }
    return quoted + "\"";
}

std::vector<std::wstring> SimulatorSettings(const std::wstring &scenarioFile,
                                            const std::wstring &callLog,
                                            const std::wstring &stateFile)
{
    std::vector<std::wstring> settings;
    if (!scenarioFile.empty()) {
        settings.push_back(L"FTSIM_SCENARIO=" + scenarioFile);
    }
    if (!callLog.empty()) {
        settings.push_back(L"FTSIM_LOG=" + callLog);
    }
    if (!stateFile.empty()) {
        settings.push_back(L"FTSIM_STATE=" + stateFile);
    }
    return settings;
}
