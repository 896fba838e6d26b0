// Where an FT-X series chip keeps its USB configuration in its EEPROM, as
// far as the reader looks. Word offsets count 16-bit words, byte offsets
// bytes; word k is bytes 2k (low) and 2k + 1 (high).
#pragma once

#include <cstddef>

const std::size_t FTX_VENDOR_ID_WORD = 0x01;
const std::size_t FTX_PRODUCT_ID_WORD = 0x02;
const std::size_t FTX_RELEASE_WORD = 0x03;  // bcdDevice

const std::size_t FTX_ATTRIBUTES_BYTE = 0x08;  // USB configuration attributes
const unsigned FTX_SELF_POWERED_BIT = 0x40;
const unsigned FTX_REMOTE_WAKEUP_BIT = 0x20;
const std::size_t FTX_MAX_POWER_BYTE = 0x09;  // in units of 2 mA
const unsigned FTX_MAX_POWER_UNIT_MA = 2;
const std::size_t FTX_OPTIONS_BYTE = 0x0A;
const unsigned FTX_SERIAL_NUMBER_ENABLE_BIT = 0x08;

// String pointers: low byte the descriptor's byte offset, high byte its
// length in bytes. A descriptor is its length, 0x03, then UTF-16 units.
const std::size_t FTX_MANUFACTURER_POINTER_WORD = 0x07;
const std::size_t FTX_DESCRIPTION_POINTER_WORD = 0x08;
const std::size_t FTX_SERIAL_NUMBER_POINTER_WORD = 0x09;
const unsigned USB_STRING_DESCRIPTOR_TYPE = 0x03;
const std::size_t USB_STRING_DESCRIPTOR_HEADER_BYTES = 2;
// A descriptor must end before the checksum word.
const std::size_t FTX_LAST_STRING_BYTE = 0xFD;

// The checksum covers words 0x00 to 0x11 and 0x40 to 0x7E, in that order;
// the user area between them is outside it.
const std::size_t FTX_USER_AREA_FIRST_WORD = 0x12;
const std::size_t FTX_USER_AREA_END_WORD = 0x40;  // one past the last
const std::size_t FTX_CHECKSUM_WORD = 0x7F;
// Words 0x40 to 0x4F hold the chip's own factory values: inside the
// checksum, but reserved by the chip maker's memory-map note, so that no
// program writes them.
const std::size_t FTX_FACTORY_AREA_FIRST_WORD = 0x40;
const std::size_t FTX_FACTORY_AREA_END_WORD = 0x50;  // one past the last
const unsigned FTX_CHECKSUM_SEED = 0xAAAA;

// The words of the configuration a program may write, the checksum among
// them: outside the user area and the factory values, up to the checksum.
inline bool IsFtxWritableConfigurationWord(std::size_t k)
{
    return k < FTX_USER_AREA_FIRST_WORD ||
           (k >= FTX_FACTORY_AREA_END_WORD && k <= FTX_CHECKSUM_WORD);
}

const unsigned ERASED_WORD = 0xFFFF;
