// The FTSIM_SCENARIO file, read into a Scenario; README.md describes its
// keys.
#pragma once

#include "scenario.h"

#include <cstddef>
#include <string>

// Fills `scenario` from the file's text. On a mistake returns false with
// `error` saying where ("line 12: ...").
bool ParseScenario(const char *text, std::size_t size, Scenario &scenario, std::string &error);
