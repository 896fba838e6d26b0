#include "console_output.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>

namespace {

HANDLE LookForConsole(int descriptor)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0 ? handle
                                                                                : nullptr;
}

// The console behind the stream, or null when it goes to a file or pipe.
// Asked once for each standard stream: a run writes thousands of reports,
// and each question is a call into the system.
HANDLE ConsoleOf(std::FILE *stream)
{
    const int descriptor = _fileno(stream);
    if (descriptor < 0 || descriptor > 2) {
        return LookForConsole(descriptor);
    }
    static HANDLE consoles[3];
    static bool looked[3];
    if (!looked[descriptor]) {
        consoles[descriptor] = LookForConsole(descriptor);
        looked[descriptor] = true;
    }
    return consoles[descriptor];
}

// The standard streams whose line ends are made here, not by the runtime's
// text mode: a file or pipe that a run writes thousands of reports to,
// which the runtime would scan and hand to the system in small pieces.
bool linesEndedHere[3];

bool LinesEndedHere(std::FILE *stream)
{
    const int descriptor = _fileno(stream);
    return descriptor >= 0 && descriptor <= 2 && linesEndedHere[descriptor];
}

// Text for a file or pipe, each "\n" as "\r\n" where the line ends are
// made here.
void WriteText(std::FILE *stream, const char *text, std::size_t length)
{
    if (!LinesEndedHere(stream)) {
        (void)std::fwrite(text, 1, length, stream);
        return;
    }
    // A line at a time: a report's lines are some thirty characters.
    static char ended[8192];
    std::size_t used = 0;
    while (length > 0) {
        const char *lineEnd = static_cast<const char *>(std::memchr(text, '\n', length));
        std::size_t part = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - text) : length;
        part = part < sizeof ended - 2 ? part : sizeof ended - 2;
        if (used + part + 2 > sizeof ended) {
            (void)std::fwrite(ended, 1, used, stream);
            used = 0;
        }
        std::memcpy(ended + used, text, part);
        used += part;
        text += part;
        length -= part;
        if (length > 0 && *text == '\n') {
            ended[used++] = '\r';
            ended[used++] = '\n';
            ++text;
            --length;
        }
    }
    (void)std::fwrite(ended, 1, used, stream);
}

void WriteToConsole(HANDLE console, std::FILE *stream, const wchar_t *text, int length)
{
    // What stdio still holds goes first.
    (void)std::fflush(stream);
    DWORD written = 0;
    WriteConsoleW(console, text, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

bool IsConsole(std::FILE *stream)
{
    return ConsoleOf(stream) != nullptr;
}

void WriteWideText(std::FILE *stream, const wchar_t *text)
{
    const int length = static_cast<int>(std::wcslen(text));
    if (length == 0) {
        return;
    }
    HANDLE console = ConsoleOf(stream);
    if (console != nullptr) {
        WriteToConsole(console, stream, text, length);
        return;
    }
    // Every name the system takes fits; a longer text takes memory of its own.
    static char names[3 * 32768];
    std::size_t size = 0;
    if (Utf8Of(text, names, sizeof names, size)) {
        WriteText(stream, names, size);
        return;
    }
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    char *utf8 = needed > 0 ? static_cast<char *>(std::malloc(static_cast<std::size_t>(needed)))
                            : nullptr;
    if (utf8 == nullptr) {
        return;
    }
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, needed, nullptr, nullptr);
    // A failed write shows in the stream's error state, which main checks.
    WriteText(stream, utf8, static_cast<std::size_t>(needed));
    std::free(utf8);
}

void WriteAsciiText(std::FILE *stream, const char *text, std::size_t length)
{
    WriteText(stream, text, length);
}

void WriteUtf8Text(std::FILE *stream, const char *text, std::size_t length)
{
    HANDLE console = ConsoleOf(stream);
    if (console == nullptr) {
        WriteText(stream, text, length);
        return;
    }
    const int size = static_cast<int>(length);
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0);
    auto *wide = units > 0 ? static_cast<wchar_t *>(
                                 std::malloc(static_cast<std::size_t>(units) * sizeof(wchar_t)))
                           : nullptr;
    if (wide == nullptr) {
        return;
    }
    MultiByteToWideChar(CP_UTF8, 0, text, size, wide, units);
    WriteToConsole(console, stream, wide, units);
    std::free(wide);
}

bool Utf8Of(const wchar_t *text, char *utf8, std::size_t capacity, std::size_t &length)
{
    length = 0;
    const int units = static_cast<int>(std::wcslen(text));
    if (units == 0) {
        return true;
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, units, utf8,
                                         static_cast<int>(capacity), nullptr, nullptr);
    length = size > 0 ? static_cast<std::size_t>(size) : 0;
    return size > 0;
}

void WriteInLargeBlocks(std::FILE *stream)
{
    static char buffer[64 * 1024];
    if (IsConsole(stream)) {
        return;
    }
    (void)std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    const int descriptor = _fileno(stream);
    if (descriptor >= 0 && descriptor <= 2 && _setmode(descriptor, _O_BINARY) != -1) {
        linesEndedHere[descriptor] = true;
    }
}

void WriteBytesUnchanged(std::FILE *stream)
{
    const int descriptor = _fileno(stream);
    (void)_setmode(descriptor, _O_BINARY);
    if (descriptor >= 0 && descriptor <= 2) {
        linesEndedHere[descriptor] = false;
    }
}
