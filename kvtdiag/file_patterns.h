// Wildcards in the file arguments. cmd hands "*.dat" over as typed, and
// a maker with a folder of files expects the tool to expand it.
#pragma once

#include <cstddef>

bool HasWildcards(const wchar_t *argument);

typedef bool (*FILE_ACTION)(const wchar_t *path, const void *context);

// Files a pattern never stands for, such as the output being written.
typedef bool (*FILE_EXCLUSION)(const wchar_t *path);

// Calls action on each file, not folder, that the pattern matches and that
// `excluded` (when given) does not leave out, in the order the system lists
// them, each path as the pattern's folder part followed by the file's name.
// Returns how many matched; allSucceeded is cleared when an action returned
// false.
std::size_t ForEachMatchingFile(const wchar_t *pattern, FILE_ACTION action, const void *context,
                                bool &allSucceeded, FILE_EXCLUSION excluded = nullptr);
