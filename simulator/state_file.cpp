/*
 * Turns the cards' EEPROM words into text and back, so that they can outlive the process.
 * CardStateText writes one line per device in scenario order, and ParseCardState accepts the same
 * form, numbered from 0 without gaps. Parsing gathers the words and the programmed marks in local
 * lists and copies them into the devices once the whole text has passed, so a mistake leaves the
 * scenario unchanged. The scenario's devices must be in place first.
 */
#include "state_file.h"

#include "call_log.h"
#include "text_words.h"

namespace {

// Used for writing and for matching, so the two stay in step; the blank belongs to the name.
const char CARD_WORD[] = "card ";
// After the card's number: its words hold what a programming call wrote, so
// it enumerates with the strings in them.
const char PROGRAMMED_WORD[] = " programmed";

// Always returns false, so a caller can report and leave in one statement.
bool Fail(std::string &error, std::size_t lineNumber, const std::string &message)
{
    error = "line ";
    AppendDecimal(error, lineNumber);
    error += ": " + message;
    return false;
}

// The blank-separated words after the "=", each a number up to 0xffff.
bool ParseWords(const std::string &text, std::vector<WORD> &words, std::string &bad)
{
    std::size_t position = 0;
    std::string token;
    while (NextToken(text, position, token)) {
        DWORD number = 0;
        // The count is tested before the word is added, so the limit itself is still allowed and
        // `bad` names the first word beyond it.
        if (!ParseNumber(token, number) || number > 0xFFFF ||
            words.size() >= MAX_EEPROM_WORDS_GIVEN) {
            bad = token;
            return false;
        }
        words.push_back(static_cast<WORD>(number));
    }
    return true;
}

}  // namespace

bool ParseCardState(const char *text, std::size_t size, Scenario &scenario, std::string &error)
{
    std::vector<std::vector<WORD>> cards;
    std::vector<bool> programmed;
    std::size_t position = 0;
    std::size_t lineNumber = 0;
    while (position < size) {
        ++lineNumber;
        std::size_t end = position;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        std::string line(text + position, end - position);
        // Steps over the newline. A last line without one leaves the position past `size`, which
        // ends the loop.
        position = end + 1;
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        if (first == line.size() || line[first] == '#') {
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string expected = CARD_WORD;
        AppendDecimal(expected, cards.size());
        std::size_t nameEnd = equals == std::string::npos ? line.size() : equals;
        while (nameEnd > 0 && IsBlank(line[nameEnd - 1])) {
            --nameEnd;
        }
        const std::string name = line.substr(0, nameEnd);
        const bool wasProgrammed = name == expected + PROGRAMMED_WORD;
        // The number must equal the cards read so far: after "card 0" only "card 1" fits, so
        // repeated, skipped and indented lines are refused.
        if (equals == std::string::npos || first != 0 || (name != expected && !wasProgrammed)) {
            return Fail(error, lineNumber, "expected \"" + expected + " = WORD ...\"");
        }
        std::vector<WORD> words;
        std::string bad;
        if (!ParseWords(line.substr(equals + 1), words, bad)) {
            return Fail(error, lineNumber,
                        "word \"" + bad + "\" is not a number up to 0xffff, or too many words");
        }
        if (cards.size() >= scenario.devices.size()) {
            return Fail(error, lineNumber, "more cards than the scenario has");
        }
        cards.push_back(words);
        programmed.push_back(wasProgrammed);
    }
    if (cards.empty()) {
        return true;  // nothing kept yet
    }
    // Extra cards were refused above, so this catches too few.
    if (cards.size() != scenario.devices.size()) {
        std::string message = "holds ";
        AppendDecimal(message, cards.size());
        message += " cards, the scenario ";
        AppendDecimal(message, scenario.devices.size());
        return Fail(error, lineNumber, message);
    }
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SimulatedDevice &device = scenario.devices[i];
        device.eeprom = cards[i];
        device.programmed = programmed[i];
        if (device.programmed) {
            // Must follow the two assignments, as the listing is derived from the new words.
            ListFromWords(device);
        }
    }
    return true;
}

std::string CardStateText(const Scenario &scenario)
{
    std::string text = "# FTSIM state: each simulated card's EEPROM words, in scenario order\n";
    for (std::size_t i = 0; i < scenario.devices.size(); ++i) {
        text += CARD_WORD;
        AppendDecimal(text, i);
        if (scenario.devices[i].programmed) {
            text += PROGRAMMED_WORD;
        }
        text += " =";
        for (const WORD word : scenario.devices[i].eeprom) {
            text += ' ';
            AppendHex(text, word, 4);
        }
        text += '\n';
    }
    return text;
}
