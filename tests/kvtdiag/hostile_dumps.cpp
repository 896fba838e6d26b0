#include "hostile_dumps.h"

#include "crafted_dump.h"

namespace {

unsigned Below(HostileRandom &random, unsigned bound)
{
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(random);
}

// Pointers that aim near the edges: at and around the last string byte,
// odd, empty, longest.
std::uint16_t EdgyPointer(HostileRandom &random)
{
    const unsigned offsets[] = {0x00, 0x01, 0x12, 0xA0, 0xA1, 0xEE, 0xF0, 0xFC, 0xFD, 0xFE, 0xFF};
    const unsigned lengths[] = {0x00, 0x01, 0x02, 0x03, 0x10, 0x12, 0x5E, 0xFE, 0xFF};
    const unsigned offset = Below(random, 2) != 0 ? offsets[Below(random, _countof(offsets))]
                                                  : Below(random, 0x100);
    const unsigned length = Below(random, 2) != 0 ? lengths[Below(random, _countof(lengths))]
                                                  : Below(random, 0x100);
    return static_cast<std::uint16_t>(length << 8 | offset);
}

EepromWords MutatedCard(HostileRandom &random)
{
    EepromWords words = RecoveredCardWords();
    for (std::size_t pointer = 0x07; pointer <= 0x09; ++pointer) {
        if (Below(random, 2) != 0) {
            words[pointer] = EdgyPointer(random);
        }
    }
    const unsigned changes = Below(random, 8);
    for (unsigned i = 0; i < changes; ++i) {
        const std::size_t at = Below(random, 2 * static_cast<unsigned>(words.size()));
        SetByte(words, at, Below(random, 0x100));
    }
    // A descriptor's own length byte, so that it may disagree or overrun.
    if (Below(random, 2) != 0) {
        SetByte(words, words[0x07 + Below(random, 3)] & 0xFFu, Below(random, 0x100));
    }
    if (Below(random, 2) != 0) {
        Seal(words);
    }
    return words;
}

}  // namespace

std::string HostileDump(HostileRandom &random)
{
    const std::size_t wordCount = Below(random, 4) == 0 ? Below(random, 130) : 129;
    if (Below(random, 4) == 0) {
        std::string bytes;
        for (std::size_t i = 0; i < 2 * wordCount; ++i) {
            bytes += static_cast<char>(Below(random, 0x100));
        }
        return bytes;
    }
    return FileBytes(MutatedCard(random), wordCount);
}
