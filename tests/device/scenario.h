// Small builders for simulator scenarios, so a test's table shows only what
// differs from an ordinary card.
#pragma once

#include <string>

inline std::string Card(const std::string &description, const std::string &moreLines = "")
{
    return "[device]\nflags = 0x2\ntype = 0x9\nid = 0x4036015\nlocid = 0x21\n"
           "serial = \"AB12CD34\"\ndescription = \"" +
           description + "\"\n" + moreLines;
}

inline std::string FinalState(unsigned deviceCount, unsigned lastStatus)
{
    return "deviceCount=" + std::to_string(deviceCount) +
           " lastStatus=" + std::to_string(lastStatus) + "\r\n";
}

#include <cstdio>
#include <vector>

// 129 distinct words, so a word out of place shows in the file.
inline std::vector<unsigned> EepromWords(unsigned seed)
{
    std::vector<unsigned> words;
    for (unsigned k = 0; k < 129; ++k) {
        words.push_back((seed * 0x1111u + k * 0x0107u) & 0xFFFFu);
    }
    return words;
}

inline std::string EepromLine(const std::vector<unsigned> &words)
{
    std::string line = "eeprom =";
    for (unsigned word : words) {
        char text[8];
        std::snprintf(text, sizeof text, " 0x%04x", word);
        line += text;
    }
    return line + "\n";
}

// The words as the diagnostics file holds them: low-order byte first.
inline std::string FileBytes(const std::vector<unsigned> &words, std::size_t count)
{
    std::string bytes;
    for (std::size_t k = 0; k < count; ++k) {
        bytes += static_cast<char>(words[k] & 0xFF);
        bytes += static_cast<char>(words[k] >> 8);
    }
    return bytes;
}

