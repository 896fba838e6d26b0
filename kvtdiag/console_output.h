// Text for standard output or standard error: to a console as UTF-16, so
// that any file name shows as typed; to a file or a pipe as UTF-8 with CR
// LF line ends (the runtime's text mode, or made here once the stream
// writes in large blocks) unless the stream has been given its bytes
// unchanged.
#pragma once

#include <cstddef>
#include <cstdio>

bool IsConsole(std::FILE *stream);

void WriteWideText(std::FILE *stream, const wchar_t *text);
// Plain ASCII, such as the report.
void WriteAsciiText(std::FILE *stream, const char *text, std::size_t length);
// UTF-8, such as the CSV table.
void WriteUtf8Text(std::FILE *stream, const char *text, std::size_t length);

// The text as UTF-8, without a terminator; false when it does not fit.
bool Utf8Of(const wchar_t *text, char *utf8, std::size_t capacity, std::size_t &length);

// A buffer of 64 KiB for a file or pipe, whose line ends are then made
// here (so that it takes text through these functions alone): the reports
// on thousands of files reach it in a few hundred writes instead of
// thousands.
void WriteInLargeBlocks(std::FILE *stream);

// Binary mode: what is written reaches a file or pipe byte for byte, for
// text that brings its own line ends.
void WriteBytesUnchanged(std::FILE *stream);
