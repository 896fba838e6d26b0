/*
 * Builds EEPROM images word by word and turns them into the bytes of a dump file. Fields and
 * strings go in first and Seal comes after them, because its checksum covers what they wrote; a
 * later change to a covered word leaves the stored checksum stale. FileBytes and WordsOfHexRows
 * both take the low byte of a word first.
 */
#include "crafted_dump.h"

#include <cstdlib>

namespace {

const std::size_t CHECKSUM_WORD = 0x7F;

bool InChecksum(std::size_t word)
{
    // Words 0x12 to 0x3F can change without a new Seal.
    const bool userArea = word >= 0x12 && word <= 0x3F;
    return word < CHECKSUM_WORD && !userArea;
}

}  // namespace

void SetByte(EepromWords &words, std::size_t byteOffset, unsigned value)
{
    std::uint16_t &word = words[byteOffset / 2];
    const unsigned shift = byteOffset % 2 == 0 ? 0 : 8;
    word = static_cast<std::uint16_t>((word & ~(0xFFu << shift)) | (value & 0xFFu) << shift);
}

// The offset must be even and below 0x100, since it shares the pointer word with the length. Eight
// characters at 0xA0 take 2 + 16 = 0x12 bytes: the pointer is 0x12A0, the header 0x0312, and the
// next string can start at 0xB2.
void PutString(EepromWords &words, std::size_t pointerWord, std::size_t byteOffset,
               const std::u16string &text)
{
    const std::size_t length = 2 + 2 * text.size();
    words[pointerWord] = static_cast<std::uint16_t>(length << 8 | byteOffset);
    words[byteOffset / 2] = static_cast<std::uint16_t>(0x0300 | length);
    for (std::size_t i = 0; i < text.size(); ++i) {
        words[byteOffset / 2 + 1 + i] = text[i];
    }
}

unsigned ChipChecksum(const EepromWords &words)
{
    std::uint16_t sum = 0xAAAA;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (InChecksum(k)) {
            sum = static_cast<std::uint16_t>(sum ^ words[k]);
            // Rotating left by one makes the order of the words count.
            sum = static_cast<std::uint16_t>(sum << 1 | sum >> 15);
        }
    }
    return sum;
}

void Seal(EepromWords &words)
{
    words[CHECKSUM_WORD] = static_cast<std::uint16_t>(ChipChecksum(words));
}

EepromWords RecoveredCardWords()
{
    EepromWords words(129, 0);
    words[0x01] = 0x0403;
    words[0x02] = 0x6015;
    words[0x03] = 0x1000;
    words[0x04] = 0x2D80;  // attributes 0x80: bus-powered; 45 units of 2 mA
    words[0x05] = 0x0008;  // serial number enabled
    PutString(words, 0x07, 0xA0, u"Varnhelm");
    PutString(words, 0x08, 0xB2, u"Varnhelm USB 3 Axis Card KVT");
    PutString(words, 0x09, 0xEC, u"");
    Seal(words);
    // Word 0x80 lies past the checksum, so setting it after Seal is harmless.
    words[0x80] = 0xFFFF;
    return words;
}

std::string FileBytes(const EepromWords &words, std::size_t count)
{
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k) {
        bytes += static_cast<char>(words[k] & 0xFF);
        bytes += static_cast<char>(words[k] >> 8);
    }
    return bytes;
}

EepromWords WordsOfHexRows(const char *rows)
{
    std::string bytes;
    const char *at = rows;
    char *end = nullptr;
    for (;;) {
        const unsigned long value = std::strtoul(at, &end, 16);
        // No digits consumed means the end of the text or something that is not hex.
        if (end == at) {
            break;
        }
        bytes += static_cast<char>(value);
        at = end;
    }
    EepromWords words;
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        words.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                   static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return words;
}

std::string ReturnedCardFile(unsigned i)
{
    EepromWords words = RecoveredCardWords();
    std::u16string serialNumber = u"K";
    // Five digits with leading zeros: 42 gives K00042.
    for (unsigned place = 10000; place > 0; place /= 10) {
        serialNumber += static_cast<char16_t>(u'0' + i / place % 10);
    }
    PutString(words, 0x09, 0xEC, serialNumber);
    if (i % 10 == 3) {
        words[0x02] = 0x6001;
    }
    if (i % 50 == 9) {
        // Wipes the strings too; Seal then stores 0xAAAA, which each step over 0xFFFF maps to
        // itself.
        words.assign(words.size(), 0xFFFF);
    }
    Seal(words);
    // A cut file has 27 to 117 words, so it always ends before the checksum word.
    return FileBytes(words, i % 10 == 7 ? 20 + i % 100 : words.size());
}
