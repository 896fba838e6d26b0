// The simulated cards' FT-X EEPROM: how the simulator lays a programming
// call's record and strings into a card's words, and the chip's checksum.
// This is the simulator's own model of an FT-X image, written apart from
// the program's reader so that the two check each other.
#pragma once

#include "device_library.h"

#include <vector>

// Word 0x7F as the chip computes it: over words 0x00 to 0x11 and 0x40 to
// 0x7E, leaving out the user area. Words not held count as erased.
WORD FtxChecksum(const std::vector<WORD> &words);

// Writes into `words` (made 128 words long at least, erased words added)
// what the record and strings describe, keeps every other bit, and seals
// the checksum. False, with `words` unchanged, when the three string
// descriptors do not fit into the string area.
bool WriteFtxImage(std::vector<WORD> &words, const FT_EEPROM_X_SERIES &record,
                   const char *manufacturer, const char *description, const char *serialNumber);
