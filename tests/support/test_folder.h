// A folder of its own for the current test, where its programs run.
#pragma once

#include <string>

// `root`/<suite>.<test><suffix>, as it is.
std::wstring TestFolder(const char *root, const char *suffix = "");

// The same, made empty, with `root` a path of the
// build tree; the test fails when it cannot be made. A suffix gives one test
// several folders.
std::wstring FreshTestFolder(const char *root, const char *suffix = "");
