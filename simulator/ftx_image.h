// The simulated cards' FT-X EEPROM: how the simulator lays a programming
// call's record and strings into a card's words, and the chip's checksum.
// This is the simulator's own model of an FT-X image, written apart from
// the program's reader so that the two check each other.
#pragma once

#include "device_library.h"

#include <cstddef>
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

// The strings a card with these words enumerates with, as the listing's
// 8-bit fields: the description from the product string, the serial number
// from its string when the chip's option enables it, each unit a byte (a
// unit above 0xFF as '?'), cut at the field's size. A string whose pointer
// or descriptor makes no sense reads empty.
void ReadFtxListing(const std::vector<WORD> &words, unsigned char *serialNumber,
                    std::size_t serialNumberSize, unsigned char *description,
                    std::size_t descriptionSize);
