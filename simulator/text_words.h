// The words and numbers of the simulator's text files: the scenario and the
// state file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// A hexadecimal digit's value; -1 for any other character.
int DigitValue(char c);

// Decimal, or hexadecimal after "0x"; 32 bits at most.
bool ParseNumber(const std::string &text, DWORD &value);

// The files' blanks: space, tab, and the CR of a CR LF line end.
bool IsBlank(char c);

// The next blank-separated word of `text` from `position`, which moves past
// it; false when none is left.
bool NextToken(const std::string &text, std::size_t &position, std::string &token);
