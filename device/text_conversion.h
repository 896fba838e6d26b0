// The one conversion from the library's 8-bit strings to UTF-16: every byte
// becomes the code unit of the same value, whatever the code page, so the
// text shown for a device always compares equal to its record.
#pragma once

#include <cstddef>

// Converts at most maxBytes bytes of text, stopping at a NUL, into a fresh
// NUL-terminated buffer of (length + 1) units. Returns nullptr when the heap
// refuses; the caller releases the result with FreeWideText.
wchar_t *WidenDeviceText(const char *text, std::size_t maxBytes);
void FreeWideText(wchar_t *text);

// The length of an 8-bit field that need not hold a terminator.
std::size_t BoundedTextLength(const char *text, std::size_t maxBytes);
