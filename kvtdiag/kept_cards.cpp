#include "kept_cards.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_output.h"

namespace {

KEPT_CARD *keptCards;  // one for each device listed
std::size_t keptCount;
bool keptAll;

}  // namespace

bool StartKeepingCards(std::size_t count)
{
    keptCards = static_cast<KEPT_CARD *>(std::calloc(count, sizeof(KEPT_CARD)));
    keptCount = 0;
    keptAll = keptCards != nullptr;
    return keptAll;
}

void KeepCard(const char *name, std::size_t nameLength, const unsigned char *bytes,
              std::size_t size, const wchar_t *keptAs, const void *)
{
    if (keptAs != nullptr) {
        WriteWideText(stderr, L"kvtdiag: ");
        WriteAsciiText(stderr, name, nameLength);
        WriteWideText(stderr, L": kept as ");
        WriteWideText(stderr, keptAs);
        WriteWideText(stderr, L"\n");
    }
    KEPT_CARD &card = keptCards[keptCount];
    card.name = static_cast<char *>(std::malloc(nameLength + 1));
    if (card.name == nullptr) {
        keptAll = false;
        return;
    }
    std::memcpy(card.name, name, nameLength);
    card.name[nameLength] = '\0';
    card.nameLength = nameLength;
    std::memcpy(card.bytes, bytes, size);
    card.size = size;
    ++keptCount;
}

bool KeptEveryCard()
{
    return keptAll;
}

bool KeptACardWhole()
{
    for (std::size_t i = 0; i < keptCount; ++i) {
        if (keptCards[i].size == DIAGNOSTICS_FILE_MAX_BYTES) {
            return true;
        }
    }
    return false;
}

std::size_t KeptCardCount()
{
    return keptCount;
}

const KEPT_CARD &KeptCard(std::size_t index)
{
    return keptCards[index];
}

void FreeKeptCards()
{
    for (std::size_t i = 0; i < keptCount; ++i) {
        std::free(keptCards[i].name);
    }
    std::free(keptCards);
    keptCards = nullptr;
    keptCount = 0;
}
