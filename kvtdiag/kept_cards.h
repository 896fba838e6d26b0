// The cards of a table, kept in memory until all are read: a run that reads
// no card whole makes no table and leaves a workbook from before as it was.
#pragma once

#include <cstddef>

#include "diagnostics_file_reading.h"

struct KEPT_CARD {
    char *name;
    std::size_t nameLength;
    unsigned char bytes[DIAGNOSTICS_FILE_MAX_BYTES];
    std::size_t size;
};

// Room for `count` cards; false when there is none.
bool StartKeepingCards(std::size_t count);

// A card read, kept as a CARD_ACTION; the file a card was saved in is named
// on standard error, once, since the table's cell is the card's name.
void KeepCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
              std::size_t size, const wchar_t *keptAs, const void *context);

// False when a card's name could not be kept.
bool KeptEveryCard();
bool KeptACardWhole();
std::size_t KeptCardCount();
const KEPT_CARD &KeptCard(std::size_t index);
void FreeKeptCards();
