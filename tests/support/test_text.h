// Texts as the harness compares and prints them.
#pragma once

#include <cstdio>
#include <string>

// An 8-bit device string as the program shows it: every byte becomes the
// UTF-16 unit of the same value. Written apart from the program's own
// conversion, so that a test of that conversion does not restate it.
std::wstring Widen(const std::string &bytes);

// A printable form of a text for messages: printable ASCII as it is, every
// other unit as \uXXXX.
std::string Narrow(const std::wstring &text);

// A text as written through a text mode stream, with each CR LF made LF.
std::string WithoutCarriageReturns(std::string text);

// "WHAT failed, error N" with the thread's last error.
std::string LastErrorText(const char *what);

// printf-style text, up to 255 bytes; a format alone is taken as it stands.
template <typename... Args>
std::string Format(const char *format, Args... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return format;
    } else {
        char buffer[256];
        return std::snprintf(buffer, sizeof buffer, format, args...) < 0 ? std::string(format)
                                                                          : std::string(buffer);
    }
}
