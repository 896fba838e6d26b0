// What the program should print about the cards of a simulated library, and
// descriptions made to measure.
#pragma once

#include <string>

#include "scenario_builder.h"

// A description of exactly `length` bytes (at least 28): the maker's,
// followed by a unit number as long as it takes.
std::string DescriptionOfLength(std::size_t length);

// The listing the program writes to its standard output at start, as it
// reaches a redirected file: text mode, so every line ends in CR LF. For
// cards without behaviour lines.
std::string ExpectedListing(const SimulatedLibrary &library);
