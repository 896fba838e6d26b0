#include "ftx_image.h"

#include <cstring>

namespace {

const std::size_t IMAGE_WORDS = 0x80;
const std::size_t CHECKSUM_WORD = 0x7F;
const std::size_t USER_AREA_FIRST = 0x12;
const std::size_t USER_AREA_LAST = 0x3F;
const WORD CHECKSUM_SEED = 0xAAAA;
const WORD ERASED = 0xFFFF;

// Byte offsets.
const std::size_t VENDOR_ID_BYTE = 0x02;
const std::size_t PRODUCT_ID_BYTE = 0x04;
const std::size_t ATTRIBUTES_BYTE = 0x08;  // as in the USB configuration descriptor
const unsigned ATTRIBUTES_ALWAYS = 0x80;
const unsigned SELF_POWERED = 0x40;
const unsigned REMOTE_WAKEUP = 0x20;
const std::size_t MAX_POWER_BYTE = 0x09;  // in 2 mA units
const std::size_t CHIP_OPTIONS_BYTE = 0x0A;
const unsigned SERIAL_NUMBER_ENABLED = 0x08;
const std::size_t FIRST_POINTER_BYTE = 0x0E;  // manufacturer, description, serial
// The strings follow the chip's factory words, up to the checksum.
const std::size_t STRING_AREA_BYTE = 0xA0;
const std::size_t STRING_AREA_END_BYTE = 2 * CHECKSUM_WORD;
const unsigned STRING_DESCRIPTOR = 0x03;

void PutByte(std::vector<WORD> &words, std::size_t offset, unsigned value)
{
    WORD &word = words[offset / 2];
    const unsigned shift = (offset % 2) * 8;
    word = static_cast<WORD>((word & ~(0xFFu << shift)) | ((value & 0xFFu) << shift));
}

unsigned ByteAt(const std::vector<WORD> &words, std::size_t offset)
{
    return (words[offset / 2] >> ((offset % 2) * 8)) & 0xFFu;
}

void PutWord(std::vector<WORD> &words, std::size_t byteOffset, unsigned value)
{
    PutByte(words, byteOffset, value & 0xFFu);
    PutByte(words, byteOffset + 1, value >> 8);
}

// The string whose pointer is the `index`th, 0 the manufacturer's, into
// the field; empty when the pointer or descriptor makes no sense.
void ReadString(const std::vector<WORD> &words, std::size_t index, unsigned char *field,
                std::size_t size)
{
    std::memset(field, 0, size);
    if (words.size() < IMAGE_WORDS) {
        return;
    }
    const std::size_t offset = ByteAt(words, FIRST_POINTER_BYTE + 2 * index);
    const std::size_t length = ByteAt(words, FIRST_POINTER_BYTE + 2 * index + 1);
    if (offset % 2 != 0 || length < 2 || length % 2 != 0 || offset + length > STRING_AREA_END_BYTE ||
        ByteAt(words, offset) != length || ByteAt(words, offset + 1) != STRING_DESCRIPTOR) {
        return;
    }
    for (std::size_t k = 0; k < (length - 2) / 2 && k < size; ++k) {
        const WORD unit = words[offset / 2 + 1 + k];
        field[k] = static_cast<unsigned char>(unit > 0xFF ? '?' : unit);
    }
}

}  // namespace

void ReadFtxListing(const std::vector<WORD> &words, unsigned char *serialNumber,
                    std::size_t serialNumberSize, unsigned char *description,
                    std::size_t descriptionSize)
{
    ReadString(words, 1, description, descriptionSize);
    ReadString(words, 2, serialNumber, serialNumberSize);
    if (words.size() < IMAGE_WORDS || (ByteAt(words, CHIP_OPTIONS_BYTE) & SERIAL_NUMBER_ENABLED) == 0) {
        std::memset(serialNumber, 0, serialNumberSize);
    }
}

WORD FtxChecksum(const std::vector<WORD> &words)
{
    WORD checksum = CHECKSUM_SEED;
    for (std::size_t i = 0; i < CHECKSUM_WORD; ++i) {
        if (i >= USER_AREA_FIRST && i <= USER_AREA_LAST) {
            continue;
        }
        checksum = static_cast<WORD>(checksum ^ (i < words.size() ? words[i] : ERASED));
        checksum = static_cast<WORD>(checksum << 1 | checksum >> 15);
    }
    return checksum;
}

bool WriteFtxImage(std::vector<WORD> &words, const FT_EEPROM_X_SERIES &record,
                   const char *manufacturer, const char *description, const char *serialNumber)
{
    const char *const strings[] = {manufacturer, description, serialNumber};
    std::size_t needed = 0;
    for (const char *text : strings) {
        needed += 2 + 2 * std::strlen(text);
        if (2 + 2 * std::strlen(text) > 0xFF) {
            return false;
        }
    }
    if (STRING_AREA_BYTE + needed > STRING_AREA_END_BYTE) {
        return false;
    }
    if (words.size() < IMAGE_WORDS) {
        words.resize(IMAGE_WORDS, ERASED);
    }

    const FT_EEPROM_HEADER &header = record.common;
    PutWord(words, VENDOR_ID_BYTE, header.VendorId);
    PutWord(words, PRODUCT_ID_BYTE, header.ProductId);
    unsigned attributes = ByteAt(words, ATTRIBUTES_BYTE) & ~(SELF_POWERED | REMOTE_WAKEUP);
    attributes |= ATTRIBUTES_ALWAYS;
    attributes |= header.SelfPowered != 0 ? SELF_POWERED : 0;
    attributes |= header.RemoteWakeup != 0 ? REMOTE_WAKEUP : 0;
    PutByte(words, ATTRIBUTES_BYTE, attributes);
    const unsigned units = header.MaxPower / 2u;
    PutByte(words, MAX_POWER_BYTE, units > 0xFF ? 0xFF : units);
    unsigned options = ByteAt(words, CHIP_OPTIONS_BYTE) & ~SERIAL_NUMBER_ENABLED;
    options |= header.SerNumEnable != 0 ? SERIAL_NUMBER_ENABLED : 0;
    PutByte(words, CHIP_OPTIONS_BYTE, options);

    // Each string as a USB string descriptor, one after the other; every
    // byte is one UTF-16 unit. The pointer: offset low, length high.
    std::size_t offset = STRING_AREA_BYTE;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t length = std::strlen(strings[i]);
        const std::size_t size = 2 + 2 * length;
        PutByte(words, FIRST_POINTER_BYTE + 2 * i, static_cast<unsigned>(offset));
        PutByte(words, FIRST_POINTER_BYTE + 2 * i + 1, static_cast<unsigned>(size));
        PutByte(words, offset, static_cast<unsigned>(size));
        PutByte(words, offset + 1, STRING_DESCRIPTOR);
        for (std::size_t k = 0; k < length; ++k) {
            PutWord(words, offset + 2 + 2 * k, static_cast<unsigned char>(strings[i][k]));
        }
        offset += size;
    }
    // No trace of a longer string programmed before.
    for (; offset < STRING_AREA_END_BYTE; ++offset) {
        PutByte(words, offset, 0);
    }
    words[CHECKSUM_WORD] = FtxChecksum(words);
    return true;
}
