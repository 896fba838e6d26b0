#include "call_log.h"

#include "text_conversion.h"

namespace {

std::wstring logPath;

// Wine emulates append-only access with a write at the size it last saw, so
// two writers at the same instant can overwrite each other's line. Writers
// in this process take the lock; writers in other processes may take the
// named mutex too (see README.md).
const wchar_t LOG_MUTEX_NAME[] = L"Local\\FTSIM_LOG";
const DWORD LOG_MUTEX_WAIT_MS = 1000;
SRWLOCK logLock = SRWLOCK_INIT;
HANDLE logMutex = nullptr;

std::int64_t CounterFrequency()
{
    static std::int64_t frequency = 0;
    if (frequency == 0) {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        frequency = value.QuadPart > 0 ? value.QuadPart : 1;
    }
    return frequency;
}

}  // namespace

std::int64_t CounterNow()
{
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

std::uint64_t CounterToMicroseconds(std::int64_t counter)
{
    // Split so the multiplication cannot overflow on a long uptime.
    const std::uint64_t frequency = static_cast<std::uint64_t>(CounterFrequency());
    const std::uint64_t ticks = static_cast<std::uint64_t>(counter);
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

std::int64_t CounterAfter(std::int64_t startCounter, double milliseconds)
{
    if (!(milliseconds > 0.0)) {
        return startCounter;
    }
    return startCounter + static_cast<std::int64_t>(
                              milliseconds * static_cast<double>(CounterFrequency()) / 1000.0);
}

void WaitUntil(std::int64_t targetCounter)
{
    // Sleep(1) may oversleep by a few milliseconds, so the last stretch
    // spins, yielding the processor.
    const std::int64_t spinTicks = CounterFrequency() * 3 / 1000;
    for (;;) {
        const std::int64_t now = CounterNow();
        if (now >= targetCounter) {
            return;
        }
        Sleep(targetCounter - now > spinTicks ? 1 : 0);
    }
}

void SetLogPath(const std::wstring &path)
{
    logPath = path;
    if (!logPath.empty() && logMutex == nullptr) {
        logMutex = CreateMutexW(nullptr, FALSE, LOG_MUTEX_NAME);
    }
}

void AppendLogLine(std::uint64_t enterMicroseconds, std::uint64_t returnMicroseconds,
                   const std::string &text)
{
    if (logPath.empty()) {
        return;
    }
    std::string line;
    AppendDecimal(line, enterMicroseconds);
    line += ' ';
    AppendDecimal(line, returnMicroseconds);
    line += ' ';
    line += text;
    line += '\n';

    AcquireSRWLockExclusive(&logLock);
    bool ownsMutex = false;
    if (logMutex != nullptr) {
        const DWORD waited = WaitForSingleObject(logMutex, LOG_MUTEX_WAIT_MS);
        ownsMutex = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    // Opened and closed per line, so another process can append between
    // two calls and a crash loses nothing.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 50; ++attempt) {
        file = CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) {
            break;
        }
        Sleep(1);
    }
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    if (ownsMutex) {
        ReleaseMutex(logMutex);
    }
    ReleaseSRWLockExclusive(&logLock);
}

void AppendDecimal(std::string &out, std::uint64_t value)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < _countof(digits));
    while (count > 0) {
        out += digits[--count];
    }
}

void AppendHex(std::string &out, std::uint32_t value, int minimumDigits)
{
    static const char HEX_DIGITS[] = "0123456789abcdef";
    out += "0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned digit = (value >> shift) & 0xFu;
        if (shift < 4 * minimumDigits || (value >> shift) != 0) {
            out += HEX_DIGITS[digit];
        }
    }
}

void AppendQuotedBytes(std::string &out, const unsigned char *bytes, std::size_t count)
{
    static const char HEX_DIGITS[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += HEX_DIGITS[byte >> 4];
            out += HEX_DIGITS[byte & 0xFu];
        }
    }
    out += '"';
}

void AppendQuotedString(std::string &out, const char *text, std::size_t limit)
{
    if (text == nullptr) {
        out += "null";
        return;
    }
    AppendQuotedBytes(out, reinterpret_cast<const unsigned char *>(text),
                      BoundedTextLength(text, limit));
}

std::string Utf8FromWide(const std::wstring &text)
{
    if (text.empty()) {
        return std::string();
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0],
                        length, nullptr, nullptr);
    return result;
}
