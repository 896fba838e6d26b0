// What the diagnostics file holds, for the dump that writes it and the
// reader that the maker runs on it: EEPROM word k at byte 2k, low-order byte
// first, for the words 0 up to the first read that failed.
#pragma once

const unsigned EEPROM_DUMP_WORDS = 129;
const unsigned DIAGNOSTICS_FILE_MAX_BYTES = 2 * EEPROM_DUMP_WORDS;
