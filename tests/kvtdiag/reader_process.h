// kvtdiag.exe run as the maker runs it, for the tests that read what it
// printed: its standard output and error, and its exit status.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "test_text.h"

const DWORD EXIT_ALL_READ = 0;
const DWORD EXIT_SOME_NOT_READ = 1;
const DWORD EXIT_USAGE = 2;

struct READER_RUN {
    bool ended;
    DWORD exitCode;
    std::string output;  // CR LF turned into LF
    std::string errors;
    std::string outputBytes;  // as written
};

// Runs the reader in `folder` with these arguments; its streams go to files
// beside that folder, so that nothing in it is the reader's, unless the
// output is given a file or a handle of its own.
READER_RUN RunReader(const std::wstring &folder, const std::wstring &arguments,
                     const std::wstring &outputFile = std::wstring(),
                     HANDLE outputHandle = nullptr);

// The same with kvtdiag.exe copied into `folder`, beside a copy of the
// device library `library` (a path of the build tree; null: none), and
// these settings in its environment, such as the simulator's.
READER_RUN RunReaderBeside(const char *library, const std::wstring &folder,
                           const std::wstring &arguments,
                           const std::vector<std::wstring> &environment);

bool StartsWith(const std::string &text, const std::string &start);
std::vector<std::string> LinesOf(const std::string &text);
