#include "file_patterns.h"

#include <windows.h>

#include <strsafe.h>

#include <cstdlib>
#include <cwchar>

namespace {

// The longest path the system takes, terminator included.
const std::size_t PATH_CAPACITY = 32768;
wchar_t matchedPath[PATH_CAPACITY];

}  // namespace

std::size_t FolderPartLength(const wchar_t *path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != L'\0'; ++i) {
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':') {
            length = i + 1;
        }
    }
    return length;
}

bool IdentifyFolder(const wchar_t *path, std::size_t length, BY_HANDLE_FILE_INFORMATION &identity)
{
    // "returns\." and "X:." name the folder itself, "." the working one.
    if (StringCchCopyNW(matchedPath, _countof(matchedPath), path, length) != S_OK ||
        StringCchCatW(matchedPath, _countof(matchedPath), L".") != S_OK) {
        return false;
    }
    const HANDLE folder = CreateFileW(matchedPath, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = GetFileInformationByHandle(folder, &identity) != 0;
    CloseHandle(folder);
    return known;
}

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
    // Asked once for all the matches, and only of a pattern that leaves some out.
    BY_HANDLE_FILE_INFORMATION folder;
    const bool folderKnown =
        excluded != nullptr && IdentifyFolder(pattern, folderLength, folder);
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
        if (excluded != nullptr &&
            excluded({matchedPath, &found, folderKnown ? &folder : nullptr})) {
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
