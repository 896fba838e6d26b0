// Reads one file that claims to be a diagnostics file: read-only, shared
// for reading, and never more than one byte beyond what such a file holds.
#pragma once

#include <cstddef>

#include "diagnostics_file_format.h"

const std::size_t REFUSAL_CAPACITY = 256;

struct DIAGNOSTICS_FILE {
    unsigned char bytes[DIAGNOSTICS_FILE_MAX_BYTES + 1];
    std::size_t size;
    // When the file cannot be read or cannot be a diagnostics file: which,
    // in words for the maker.
    wchar_t refusal[REFUSAL_CAPACITY];
};

bool ReadDiagnosticsFile(const wchar_t *path, DIAGNOSTICS_FILE &file);

// "what (Windows error N, its message)", cut to fit.
void DescribeFailure(wchar_t (&text)[REFUSAL_CAPACITY], const wchar_t *what, unsigned long error);
