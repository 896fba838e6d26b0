#include "eeprom_decoding.h"

#include "ftx_eeprom_layout.h"

namespace {

bool ByteWasRead(const DIAGNOSTICS_WORDS &words, std::size_t byteOffset)
{
    return byteOffset / 2 < words.count;
}

// The byte at a byte offset; the caller has checked that it was read.
unsigned ByteAt(const DIAGNOSTICS_WORDS &words, std::size_t byteOffset)
{
    return words.bytes[byteOffset];
}

DECODED_NUMBER DecodeWord(const DIAGNOSTICS_WORDS &words, std::size_t k)
{
    if (k >= words.count) {
        return {FIELD_NOT_READ, 0};
    }
    return {FIELD_READ, WordAt(words, k)};
}

DECODED_FLAG DecodeBit(const DIAGNOSTICS_WORDS &words, std::size_t byteOffset, unsigned bit)
{
    if (!ByteWasRead(words, byteOffset)) {
        return {FIELD_NOT_READ, false};
    }
    return {FIELD_READ, (ByteAt(words, byteOffset) & bit) != 0};
}

DECODED_POWER DecodePower(const DIAGNOSTICS_WORDS &words)
{
    if (!ByteWasRead(words, FTX_ATTRIBUTES_BYTE) || !ByteWasRead(words, FTX_MAX_POWER_BYTE)) {
        return {FIELD_NOT_READ, false, 0};
    }
    return {FIELD_READ, (ByteAt(words, FTX_ATTRIBUTES_BYTE) & FTX_SELF_POWERED_BIT) != 0,
            ByteAt(words, FTX_MAX_POWER_BYTE) * FTX_MAX_POWER_UNIT_MA};
}

void DecodeString(const DIAGNOSTICS_WORDS &words, std::size_t pointerWord,
                  DECODED_STRING &decoded)
{
    decoded.length = 0;
    if (pointerWord >= words.count) {
        decoded.state = FIELD_NOT_READ;
        return;
    }
    const std::size_t pointer = WordAt(words, pointerWord);
    const std::size_t offset = pointer & 0xFFu;
    const std::size_t length = pointer >> 8;
    decoded.state = FIELD_READ;
    if (length == 0) {
        return;
    }
    // What the pointer says by itself, before anything it points at is read.
    const std::size_t last = offset + length - 1;
    if (offset % 2 != 0 || length % 2 != 0 || last > FTX_LAST_STRING_BYTE) {
        decoded.state = FIELD_UNREADABLE;
        return;
    }
    if (!ByteWasRead(words, last)) {
        decoded.state = FIELD_NOT_READ;
        return;
    }
    if (ByteAt(words, offset) != length ||
        ByteAt(words, offset + 1) != USB_STRING_DESCRIPTOR_TYPE) {
        decoded.state = FIELD_UNREADABLE;
        return;
    }
    for (std::size_t k = offset / 2 + 1; k <= last / 2 && decoded.length < MAX_STRING_UNITS; ++k) {
        decoded.text[decoded.length++] = static_cast<std::uint16_t>(WordAt(words, k));
    }
}

unsigned FtxChecksum(const DIAGNOSTICS_WORDS &words)
{
    unsigned checksum = FTX_CHECKSUM_SEED;
    for (std::size_t k = 0; k < FTX_CHECKSUM_WORD; ++k) {
        if (k == FTX_USER_AREA_FIRST_WORD) {
            k = FTX_USER_AREA_END_WORD;
        }
        checksum ^= WordAt(words, k);
        checksum = ((checksum << 1) | (checksum >> 15)) & 0xFFFFu;
    }
    return checksum;
}

DECODED_CHECKSUM DecodeChecksum(const DIAGNOSTICS_WORDS &words)
{
    if (FTX_CHECKSUM_WORD >= words.count) {
        return {FIELD_NOT_READ, 0, 0};
    }
    return {FIELD_READ, WordAt(words, FTX_CHECKSUM_WORD), FtxChecksum(words)};
}

}  // namespace

unsigned WordAt(const DIAGNOSTICS_WORDS &words, std::size_t k)
{
    return words.bytes[2 * k] | static_cast<unsigned>(words.bytes[2 * k + 1]) << 8;
}

void DecodeDiagnosticsWords(const unsigned char *bytes, std::size_t size,
                            DECODED_EEPROM &eeprom)
{
    eeprom.words = {bytes, size / 2};
    const DIAGNOSTICS_WORDS &words = eeprom.words;
    eeprom.checksum = DecodeChecksum(words);
    eeprom.vendorId = DecodeWord(words, FTX_VENDOR_ID_WORD);
    eeprom.productId = DecodeWord(words, FTX_PRODUCT_ID_WORD);
    eeprom.release = DecodeWord(words, FTX_RELEASE_WORD);
    eeprom.power = DecodePower(words);
    eeprom.remoteWakeup = DecodeBit(words, FTX_ATTRIBUTES_BYTE, FTX_REMOTE_WAKEUP_BIT);
    eeprom.serialNumberEnabled = DecodeBit(words, FTX_OPTIONS_BYTE, FTX_SERIAL_NUMBER_ENABLE_BIT);
    DecodeString(words, FTX_MANUFACTURER_POINTER_WORD, eeprom.manufacturer);
    DecodeString(words, FTX_DESCRIPTION_POINTER_WORD, eeprom.description);
    DecodeString(words, FTX_SERIAL_NUMBER_POINTER_WORD, eeprom.serialNumber);
}
