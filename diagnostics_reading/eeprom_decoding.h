// Reads the words of a diagnostics file as the configuration of an FT-X
// series chip. Nothing here trusts the file: every offset and length in it
// is checked against the words it holds before it is followed, and every
// byte is then read straight from the file's own bytes, never from a copy.
#pragma once

#include <cstddef>
#include <cstdint>

enum FIELD_STATE {
    FIELD_READ,        // the value is what the card held
    FIELD_NOT_READ,    // it lies beyond the words the dump saved
    FIELD_UNREADABLE,  // its pointer or descriptor makes no sense
};

// A descriptor ends by byte 0xFD and has a two-byte header.
const std::size_t MAX_STRING_UNITS = 126;

struct DECODED_NUMBER {
    FIELD_STATE state;
    unsigned value;
};

struct DECODED_FLAG {
    FIELD_STATE state;
    bool set;
};

struct DECODED_POWER {
    FIELD_STATE state;
    bool selfPowered;
    unsigned maxPowerMilliamps;
};

struct DECODED_STRING {
    FIELD_STATE state;
    std::size_t length;                     // in UTF-16 units
    std::uint16_t text[MAX_STRING_UNITS];  // as the descriptor holds them
};

struct DECODED_CHECKSUM {
    FIELD_STATE state;  // never FIELD_UNREADABLE
    unsigned stored;
    unsigned computed;
};

// The file's bytes stay the caller's and must outlive the result.
struct DIAGNOSTICS_WORDS {
    const unsigned char *bytes;
    std::size_t count;  // whole words: word k is bytes 2k (low) and 2k + 1
};

struct DECODED_EEPROM {
    DIAGNOSTICS_WORDS words;
    DECODED_CHECKSUM checksum;
    DECODED_NUMBER vendorId;
    DECODED_NUMBER productId;
    DECODED_NUMBER release;
    DECODED_POWER power;
    DECODED_FLAG remoteWakeup;
    DECODED_FLAG serialNumberEnabled;
    DECODED_STRING manufacturer;
    DECODED_STRING description;
    DECODED_STRING serialNumber;
};

// size bytes from bytes; a last odd byte is no word.
void DecodeDiagnosticsWords(const unsigned char *bytes, std::size_t size,
                            DECODED_EEPROM &eeprom);

// Word k of the file, which the caller has checked lies below words.count.
unsigned WordAt(const DIAGNOSTICS_WORDS &words, std::size_t k);
