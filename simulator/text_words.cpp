/*
 * Splits text into blank-separated words and reads numbers from them, with no state of its own:
 * the caller's position carries the progress from one NextToken call to the next.
 */
#include "text_words.h"

#include <cstdint>

int DigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsBlank(char c)
{
    // A line feed is not a blank, so it would stay inside a word.
    return c == ' ' || c == '\t' || c == '\r';
}

bool NextToken(const std::string &text, std::size_t &position, std::string &token)
{
    while (position < text.size() && IsBlank(text[position])) {
        ++position;
    }
    const std::size_t begin = position;
    while (position < text.size() && !IsBlank(text[position])) {
        ++position;
    }
    // With only blanks left, begin equals the size, which substr accepts, giving an empty token.
    token = text.substr(begin, position - begin);
    return !token.empty();
}

bool ParseNumber(const std::string &text, DWORD &value)
{
    std::size_t i = 0;
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    // Refuses an empty text and a bare "0x", which would otherwise read as 0.
    if (i == text.size()) {
        return false;
    }
    std::uint64_t result = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        // DigitValue also takes letters, so "1a" without the prefix fails here: 10 >= 10.
        if (digit < 0 || digit >= base) {
            return false;
        }
        result = result * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Tested after each digit, so the 64-bit result cannot wrap: it peaks at 0xFFFFFFFF * 16 +
        // 15.
        if (result > 0xFFFFFFFFu) {
            return false;
        }
    }
    value = static_cast<DWORD>(result);
    return true;
}
