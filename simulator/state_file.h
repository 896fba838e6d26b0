// The FTSIM_STATE file: every simulated card's EEPROM words, kept from one
// process to the next as a real card keeps its EEPROM. One line per card,
// in scenario order: "card N = WORD WORD ...", words in hex, or "card N
// programmed = ..." for a card that a programming call wrote, which
// enumerates with the strings in its words; '#' lines are comments.
#pragma once

#include "scenario.h"

#include <cstddef>
#include <string>

// Sets the devices' words from the file's text; an empty text leaves them
// as the scenario made them. False, with `error` saying where, when the
// text is damaged or holds another number of cards than the scenario.
bool ParseCardState(const char *text, std::size_t size, Scenario &scenario, std::string &error);

std::string CardStateText(const Scenario &scenario);
