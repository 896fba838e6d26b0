#include "diagnostics_file_keeping.h"

#include <cwchar>

#include "app_state.h"
#include "diagnostics_dump.h"
#include "file_identity.h"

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

// A name in capitals as the file system compares names (LCMapStringW's
// casing without LCMAP_LINGUISTIC_CASING). False when it does not fit.
bool UpperCase(const wchar_t *name, wchar_t (&upper)[KEPT_NAME_CAPACITY])
{
    return LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, name, -1, upper,
                        static_cast<int>(KEPT_NAME_CAPACITY)) != 0;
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

enum FixedNameState : unsigned char { FIXED_NAME_FREE, FIXED_NAME_FILE, FIXED_NAME_UNKNOWN };

// What the fixed name names now; for a file, which file it is (its volume
// and its index there).
FixedNameState LookAtFixedName(BY_HANDLE_FILE_INFORMATION &file)
{
    const DWORD attributes = GetFileAttributesW(FIXED_NAME);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? FIXED_NAME_FREE : FIXED_NAME_UNKNOWN;
    }
    // A folder of that name is left alone: no file can be made there.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FIXED_NAME_UNKNOWN;
    }
    const DWORD error = IdentifyFile(FIXED_NAME, file);
    if (error == ERROR_SUCCESS) {
        return FIXED_NAME_FILE;
    }
    return error == ERROR_FILE_NOT_FOUND ? FIXED_NAME_FREE : FIXED_NAME_UNKNOWN;
}

// Renames the file of the fixed name to the next kept name that is free.
// True when the fixed name no longer names that file.
bool KeepEarlierFile()
{
    BY_HANDLE_FILE_INFORMATION earlier;
    const FixedNameState before = LookAtFixedName(earlier);
    if (before != FIXED_NAME_FILE) {
        return before == FIXED_NAME_FREE;
    }
    // One search a press: the number taken for one card serves the next.
    if (!AppState.keptNumberKnown) {
        if (!FindHighestKeptNumber(AppState.lastKeptNumber)) {
            return false;
        }
        AppState.keptNumberKnown = true;
    }
    while (AppState.lastKeptNumber < KEPT_FILE_NUMBER_LIMIT) {
        ++AppState.lastKeptNumber;
        wchar_t keptName[KEPT_NAME_CAPACITY];
        MakeKeptName(AppState.lastKeptNumber, keptName);
        // Without MOVEFILE_REPLACE_EXISTING: an existing file or folder of
        // that name stays, and the rename fails. Through to the disk before
        // it returns, like the new file before the card is written.
        const bool renamed = MoveFileExW(FIXED_NAME, keptName, MOVEFILE_WRITE_THROUGH) != 0;
        const bool taken = !renamed && NameIsTaken(keptName);
        BY_HANDLE_FILE_INFORMATION after;
        const FixedNameState now = LookAtFixedName(after);
        if (renamed) {
            // A rename onto another name of the same file (a link to it, or
            // a name the disk takes for it) reports success and moves
            // nothing.
            return now == FIXED_NAME_FREE || (now == FIXED_NAME_FILE && !SameFile(after, earlier));
        }
        if (now == FIXED_NAME_FREE) {
            // Another copy of the program kept it first; the number is not
            // used.
            --AppState.lastKeptNumber;
            return true;
        }
        if (!taken) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool NameIsTaken(const wchar_t *name)
{
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
           GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
}

DWORD KeptFileNumber(const wchar_t *name)
{
    wchar_t upper[KEPT_NAME_CAPACITY];
    wchar_t prefix[KEPT_NAME_CAPACITY];
    wchar_t suffix[KEPT_NAME_CAPACITY];
    if (std::wcslen(name) >= KEPT_NAME_CAPACITY || !UpperCase(name, upper) ||
        !UpperCase(KEPT_PREFIX, prefix) || !UpperCase(KEPT_SUFFIX, suffix) ||
        std::wcsncmp(upper, prefix, PREFIX_LENGTH) != 0) {
        return 0;
    }
    const wchar_t *digit = upper + PREFIX_LENGTH;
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
    return std::wcscmp(digit, suffix) == 0 ? number : 0;
}

void ForgetKeptFileNumber()
{
    AppState.keptNumberKnown = false;
    AppState.lastKeptNumber = 0;
}

HANDLE CreateNewDiagnosticsFile()
{
    for (int attempt = 0; attempt < DIAGNOSTICS_FILE_ATTEMPTS; ++attempt) {
        if (!KeepEarlierFile()) {
            return INVALID_HANDLE_VALUE;
        }
        // Never opens a file that is there: another copy may have made it
        // since, or the disk may take the name for another one's.
        const HANDLE file =
            CreateFileW(FIXED_NAME, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}
