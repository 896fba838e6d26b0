// EEPROM images made for the reader's tests, and the bytes of the
// diagnostics file that would hold them. Written apart from the reader, so
// that a test does not restate what it tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<std::uint16_t> EepromWords;

// The 129 words a card holds after its recovery: vendor 0x0403, product
// 0x6015, release 0x1000, bus-powered at 90 mA, serial number enabled, the
// maker's two strings and an empty serial number, a sound checksum.
EepromWords RecoveredCardWords();

void SetByte(EepromWords &words, std::size_t byteOffset, unsigned value);
// Points the pointer word at a string descriptor of text at byteOffset.
void PutString(EepromWords &words, std::size_t pointerWord, std::size_t byteOffset,
               const std::u16string &text);
// The checksum the chip keeps in word 0x7F, and that word made to hold it.
unsigned ChipChecksum(const EepromWords &words);
void Seal(EepromWords &words);

// The first count words, low-order byte first.
std::string FileBytes(const EepromWords &words, std::size_t count);
// A published dump, as rows of hex bytes ("00 00 03 04 ..."): its words.
EepromWords WordsOfHexRows(const char *rows);

// The i-th of a batch of returns: recovered cards, each with a serial
// number of its own ("K00042"), and among them cards of another product,
// reads that stopped early and erased cards.
std::string ReturnedCardFile(unsigned i);
