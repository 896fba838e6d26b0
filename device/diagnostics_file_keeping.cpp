#include "diagnostics_file_keeping.h"

#include <cwchar>

#include "diagnostics_dump.h"

// The wide twin of a narrow string literal's macro.
#define WIDE_TEXT(text) WIDE_TEXT_OF(text)
#define WIDE_TEXT_OF(text) L##text

namespace {

const wchar_t FIXED_NAME[] = WIDE_TEXT(DIAGNOSTICS_FILE_STEM) WIDE_TEXT(DIAGNOSTICS_FILE_SUFFIX);
// A kept name is the stem, a dot, the number, the suffix.
const wchar_t KEPT_PREFIX[] = WIDE_TEXT(DIAGNOSTICS_FILE_STEM) L".";
const wchar_t KEPT_SUFFIX[] = WIDE_TEXT(DIAGNOSTICS_FILE_SUFFIX);
// The search's pattern is only a first sieve: Windows also matches it
// against short 8.3 names, so every name found is read again exactly.
const wchar_t KEPT_PATTERN[] =
    WIDE_TEXT(DIAGNOSTICS_FILE_STEM) L".*" WIDE_TEXT(DIAGNOSTICS_FILE_SUFFIX);

const std::size_t PREFIX_LENGTH = sizeof KEPT_PREFIX / sizeof KEPT_PREFIX[0] - 1;
const std::size_t SUFFIX_LENGTH = sizeof KEPT_SUFFIX / sizeof KEPT_SUFFIX[0] - 1;
// The prefix, ten digits, the suffix and the terminator.
const std::size_t KEPT_NAME_CAPACITY = PREFIX_LENGTH + 10 + SUFFIX_LENGTH + 1;

void MakeKeptName(DWORD number, wchar_t (&name)[KEPT_NAME_CAPACITY])
{
    wchar_t digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number != 0);
    std::size_t length = 0;
    for (std::size_t i = 0; i < PREFIX_LENGTH; ++i) {
        name[length++] = KEPT_PREFIX[i];
    }
    while (count > 0) {
        name[length++] = digits[--count];
    }
    for (std::size_t i = 0; i <= SUFFIX_LENGTH; ++i) {
        name[length++] = KEPT_SUFFIX[i];
    }
}

// The highest number of the kept files in the working folder, 0 when there
// is none. False when the folder cannot be searched to its end.
bool FindHighestKeptNumber(DWORD &highest)
{
    highest = 0;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(KEPT_PATTERN, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        // A folder of such a name is no kept file; its name is skipped when
        // the rename meets it.
        const DWORD number = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                 ? 0
                                 : KeptFileNumber(found.cFileName);
        if (number > highest) {
            highest = number;
        }
    } while (FindNextFileW(search, &found));
    const bool searchedToTheEnd = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return searchedToTheEnd;
}

bool NameIsTaken(const wchar_t *name)
{
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
           GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

DWORD KeptFileNumber(const wchar_t *name)
{
    if (std::wcsncmp(name, KEPT_PREFIX, PREFIX_LENGTH) != 0) {
        return 0;
    }
    const wchar_t *digit = name + PREFIX_LENGTH;
    if (*digit < L'1' || *digit > L'9') {
        return 0;
    }
    DWORD number = 0;
    for (; *digit >= L'0' && *digit <= L'9'; ++digit) {
        const DWORD value = static_cast<DWORD>(*digit - L'0');
        if (number > (KEPT_FILE_NUMBER_LIMIT - value) / 10) {
            return 0;
        }
        number = number * 10 + value;
    }
    return std::wcscmp(digit, KEPT_SUFFIX) == 0 ? number : 0;
}

bool KeepEarlierDiagnosticsFile()
{
    const DWORD attributes = GetFileAttributesW(FIXED_NAME);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // A folder of that name is left alone; the dump cannot create its file.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return true;
    }
    DWORD number = 0;
    if (!FindHighestKeptNumber(number)) {
        return false;
    }
    while (number < KEPT_FILE_NUMBER_LIMIT) {
        ++number;
        wchar_t keptName[KEPT_NAME_CAPACITY];
        MakeKeptName(number, keptName);
        // Without MOVEFILE_REPLACE_EXISTING: an existing file or folder of
        // that name stays, and the rename fails.
        if (MoveFileExW(FIXED_NAME, keptName, 0)) {
            return true;
        }
        if (!NameIsTaken(keptName)) {
            return false;
        }
    }
    return false;
}
