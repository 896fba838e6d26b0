// Text for standard output or standard error: to a console as UTF-16, so
// that any file name shows as typed; to a file or a pipe as UTF-8, through
// the runtime's text mode and its CR LF line ends.
#pragma once

#include <cstddef>
#include <cstdio>

void WriteWideText(std::FILE *stream, const wchar_t *text);
// Plain ASCII, such as the report.
void WriteAsciiText(std::FILE *stream, const char *text, std::size_t length);
