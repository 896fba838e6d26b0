// The report on one diagnostics file, as the maker reads it: what the card
// held, the verdict, then the words themselves. Plain ASCII, lines ended by
// "\n"; the file's name, which leads it, is the caller's.
#pragma once

#include <cstddef>

#include "eeprom_decoding.h"
#include "recovery_comparison.h"

// More than the longest report needs: twelve lines with three strings of
// at most 126 units, six characters each, and 17 lines of words.
const std::size_t REPORT_CAPACITY = 4096;

struct REPORT_TEXT {
    char text[REPORT_CAPACITY];  // NUL-terminated
    std::size_t length;
};

void FormatDiagnosticsReport(const DECODED_EEPROM &eeprom, const RECOVERY_EXPECTATION &expected,
                             REPORT_TEXT &report);
