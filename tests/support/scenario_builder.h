// The one way the harness describes a machine to the simulated device
// library: its cards and settings, written as a scenario file (see
// simulator/README.md). What a test leaves alone is an ordinary card like
// the maker's. Every member has an initialiser, so that a table may give the
// first ones alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The description of the maker's card, as the simulator's built-in card has
// it too.
const char MAKERS_DESCRIPTION[] = "Varnhelm USB 3 Axis Card KVT";

struct SimulatedCard {
    DWORD flags = 0x2;
    DWORD type = 0x9;
    DWORD id = 0x04036015;
    DWORD locId = 0x21;
    std::string serialNumber = "AB12CD34";  // 8-bit, as the library gives it
    std::string description{};              // 8-bit, as the library gives it
    // Further lines of its [device] block: "held = 1\n", a failing status,
    // its EEPROM words.
    std::string behaviour{};
    unsigned copies = 1;  // identical cards in a row
};

SimulatedCard Card(const std::string &description, const std::string &behaviour = "");
// The same at a location of its own.
SimulatedCard CardAt(DWORD location, const std::string &description,
                     const std::string &behaviour = "");

struct SimulatedLibrary {
    std::vector<SimulatedCard> cards{};
    DWORD createStatus = 0;  // of the list-creating call
    // Further lines before the first card: the other statuses and counts,
    // latencies.
    std::string settings{};
};

// Cards with these descriptions, each at a location of its own.
SimulatedLibrary LibraryOf(const std::vector<std::string> &descriptions);

std::string ScenarioText(const SimulatedLibrary &library);

// A card's EEPROM words as a line of its [device] block gives them.
std::string EepromLine(const std::vector<std::uint16_t> &words);

// An 8-bit string in double quotes as a scenario file takes it and the call
// log writes it: printable ASCII as it is; quotes, backslashes and every
// other byte as \xNN.
std::string Quoted(const std::string &bytes);

// The environment settings that point the simulator of a process at a
// scenario file, a call log and a state file that keeps the cards' words
// between processes; an empty path leaves its setting out, for the built-in
// card, no log or cards that start afresh.
std::vector<std::wstring> SimulatorSettings(const std::wstring &scenarioFile,
                                            const std::wstring &callLog,
                                            const std::wstring &stateFile = L"");
