// Wildcards in the file arguments. cmd hands "*.dat" over as typed, and
// a maker with a folder of files expects the tool to expand it.
#pragma once

#include <windows.h>

#include <cstddef>

bool HasWildcards(const wchar_t *argument);

typedef bool (*FILE_ACTION)(const wchar_t *path, const void *context);

// A file a pattern matched, as its folder's listing gives it: its names,
// attributes and size, with which folder that is, so that a question of
// the disk is asked only where the listing cannot tell.
struct LISTED_FILE {
    const wchar_t *path;  // the pattern's folder part followed by the file's name
    const WIN32_FIND_DATAW *entry;
    const BY_HANDLE_FILE_INFORMATION *folder;  // null when it could not be asked
};

// Files a pattern never stands for, such as the output being written.
typedef bool (*FILE_EXCLUSION)(const LISTED_FILE &file);

// Calls action on each file, not folder, that the pattern matches and that
// `excluded` (when given) does not leave out, in the order the system lists
// them, each path as the pattern's folder part followed by the file's name.
// Returns how many matched; allSucceeded is cleared when an action returned
// false.
std::size_t ForEachMatchingFile(const wchar_t *pattern, FILE_ACTION action, const void *context,
                                bool &allSucceeded, FILE_EXCLUSION excluded = nullptr);

// The length of the path's folder part, up to its last separator.
std::size_t FolderPartLength(const wchar_t *path);

// Which folder the first `length` units of a path, its folder part, name
// (none: the working folder); false when it cannot be asked.
bool IdentifyFolder(const wchar_t *path, std::size_t length, BY_HANDLE_FILE_INFORMATION &identity);
