// The simulated cards the benchmarks run over: a scenario file and a fresh
// call log for each run, and the settings that give them to a program.
#pragma once

#include <string>
#include <vector>

#include "scenario_builder.h"

// About what a full-speed USB link gives: a frame for every call, and the
// EEPROM's own time for programming.
const double CALL_LATENCY_MS = 1.0;
const double PROGRAM_LATENCY_MS = 50.0;

// The scenario's settings for those latencies.
extern const std::string DEVICE_LATENCIES;

// The simulator settings for this library, its scenario and a fresh call
// log named after `who` and the number of cards.
std::vector<std::wstring> SimulatorFor(const SimulatedLibrary &library, const std::wstring &folder,
                                       const wchar_t *who, unsigned cards, std::wstring &log);

// `cards` matching cards with about the latency of a full-speed USB link.
std::vector<std::wstring> CardsOfOnePress(const std::wstring &folder, const wchar_t *who,
                                          unsigned cards, std::wstring &log);
