// A folder of its own for the current test, where its programs run.
#pragma once

#include <string>

// `root`/<suite>.<test>, made empty, with `root` a path of the build tree;
// the test fails when it cannot be made.
std::wstring FreshTestFolder(const char *root);
