#include "file_patterns.h"

#include <windows.h>

#include <strsafe.h>

#include <cstdlib>
#include <cwchar>

namespace {

// The longest path the system takes, terminator included.
const std::size_t PATH_CAPACITY = 32768;
wchar_t matchedPath[PATH_CAPACITY];

// The length of the pattern's folder part, up to its last separator.
std::size_t FolderPartLength(const wchar_t *pattern)
{
    std::size_t length = 0;
    for (std::size_t i = 0; pattern[i] != L'\0'; ++i) {
        if (pattern[i] == L'\\' || pattern[i] == L'/' || pattern[i] == L':') {
            length = i + 1;
        }
    }
    return length;
}

}  // namespace

bool HasWildcards(const wchar_t *argument)
{
    return std::wcspbrk(argument, L"*?") != nullptr;
}

std::size_t ForEachMatchingFile(const wchar_t *pattern, FILE_ACTION action, const void *context,
                                bool &allSucceeded, FILE_EXCLUSION excluded)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    const std::size_t folderLength = FolderPartLength(pattern);
    std::size_t matches = 0;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        // A path too long for the system could not be opened anyway.
        if (StringCchCopyNW(matchedPath, _countof(matchedPath), pattern, folderLength) != S_OK ||
            StringCchCatW(matchedPath, _countof(matchedPath), found.cFileName) != S_OK) {
            continue;
        }
        if (excluded != nullptr && excluded(matchedPath)) {
            continue;
        }
        ++matches;
        if (!action(matchedPath, context)) {
            allSucceeded = false;
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return matches;
}
