// Time stamps, the latency wait and the call log. The log is one line per
// call, appended with the file opened and closed each time, so a test
// program can interleave its own lines in the same file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The raw QueryPerformanceCounter value, and the same in microseconds. The
// counter is system-wide, so other processes' stamps compare with these.
std::int64_t CounterNow();
std::uint64_t CounterToMicroseconds(std::int64_t counter);

// The counter value `milliseconds` after `startCounter`, and a wait until
// the counter reaches a value.
std::int64_t CounterAfter(std::int64_t startCounter, double milliseconds);
void WaitUntil(std::int64_t targetCounter);

// An empty path turns logging off.
void SetLogPath(const std::wstring &path);
void AppendLogLine(std::uint64_t enterMicroseconds, std::uint64_t returnMicroseconds,
                   const std::string &text);

void AppendDecimal(std::string &out, std::uint64_t value);
void AppendHex(std::string &out, std::uint32_t value, int minimumDigits);  // with "0x"
// `"..."` with printable ASCII as is and every other byte, quote and
// backslash included, as \xNN.
void AppendQuotedBytes(std::string &out, const unsigned char *bytes, std::size_t count);
// A caller's string, read no further than `limit` bytes; `null` for none.
void AppendQuotedString(std::string &out, const char *text, std::size_t limit);

std::string Utf8FromWide(const std::wstring &text);
