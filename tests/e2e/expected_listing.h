// The cards a test puts into the simulated device library, the scenario file
// that describes them to the simulator, and what the program should print
// about them; call_log_reading.h reads the calls the program made.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "call_log_reading.h"

struct SimulatedCard {
    DWORD flags;
    DWORD type;
    DWORD id;
    DWORD locId;
    std::string serialNumber;  // 8-bit, as the library gives it
    std::string description;   // 8-bit, as the library gives it
};

// A card like the maker's, with the given description.
SimulatedCard CardDescribedAs(const std::string &description);

// A description of exactly `length` bytes (at least 28): the maker's,
// followed by a unit number as long as it takes.
std::string DescriptionOfLength(std::size_t length);

struct SimulatedLibrary {
    std::vector<SimulatedCard> cards;
    DWORD createStatus = 0;  // of the list-creating call
};

// The simulator's scenario file for these cards.
std::string ScenarioText(const SimulatedLibrary &library);

// The listing the program writes to its standard output at start, as it
// reaches a redirected file: text mode, so every line ends in CR LF.
std::string ExpectedListing(const SimulatedLibrary &library);

// The combo box entry the program should show for an 8-bit description:
// every byte becomes the UTF-16 unit of the same value.
std::wstring WidenedDescription(const std::string &description);

// The quoted form the simulator logs for an 8-bit string argument.
std::string QuotedAsLogged(const std::string &text);
