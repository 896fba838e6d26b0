#include "text_conversion.h"

#include <cstdlib>

std::size_t BoundedTextLength(const char *text, std::size_t maxBytes)
{
    std::size_t length = 0;
    while (length < maxBytes && text[length] != '\0') {
        ++length;
    }
    return length;
}

wchar_t *WidenDeviceText(const char *text, std::size_t maxBytes)
{
    std::size_t length = BoundedTextLength(text, maxBytes);
    auto *wide = static_cast<wchar_t *>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (wide == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < length; ++i) {
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    }
    wide[length] = L'\0';
    return wide;
}

void FreeWideText(wchar_t *text)
{
    std::free(text);
}
