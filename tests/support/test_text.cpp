#include "test_text.h"

#include <windows.h>

#include <cstdio>

std::wstring Widen(const std::string &bytes)
{
    std::wstring wide;
    for (const char byte : bytes) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    }
    return wide;
}

std::string Narrow(const std::wstring &text)
{
    std::string narrow;
    for (const wchar_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            narrow += static_cast<char>(unit);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit));
            narrow += code;
        }
    }
    return narrow;
}

std::string LastErrorText(const char *what)
{
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

std::string WithoutCarriageReturns(std::string text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            plain += text[i];
        }
    }
    return plain;
}
