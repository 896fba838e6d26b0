// The cards' times in the simulated library's call log, every call checked
// as a success.
#pragma once

#include <string>
#include <vector>

#include "call_log_lines.h"
#include "diagnostics_file_format.h"

struct CardTimes {
    double deviceMs;  // in the library's calls
    double spanMs;    // the card's whole time; what it spans depends on the run
};

// The calls of the log at `path`; fails when it is missing or a line is not
// a call.
std::vector<LoggedCall> ReadCallLog(const std::wstring &path);

// A press of "Start Recovery", split into its `expectedCards` cards: each
// from its open's entry to its programming call's return.
std::vector<CardTimes> RecoveriesInLog(const std::vector<LoggedCall> &calls,
                                       unsigned expectedCards);

// A run of kvtdiag /cards or its floor over `cards` cards, as the log shows
// it: the list, then for each card an open, its reads and a close. Each card
// from the return of the call before its open (the list, or the card
// before's close) to its close's return, so that what the reader does with a
// card's words falls into the next card's time. `who` names the run in a
// failure.
// A restore reads each card whole and then reads its words back: `reads`
// of them a card.
std::vector<CardTimes> ReadingsInLog(const std::vector<LoggedCall> &calls, const wchar_t *who,
                                     unsigned cards, std::size_t reads = EEPROM_DUMP_WORDS);
