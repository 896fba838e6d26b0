// The floor of the reader's benchmark: what kvtdiag must do for each file of
// a pattern and nothing else. It lists the files the pattern matches, opens
// each one read-only, reads up to one byte more than a diagnostics file
// holds, closes it and prints its name as UTF-8, through the C runtime's
// buffered standard output as kvtdiag does. With /type it also asks each
// file's type before it reads, as kvtdiag does so that a pipe or a device
// cannot keep it waiting: the benchmark shows what that costs.
//
//   reader_floor [/type] PATTERN    (a pattern without a folder part)
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

unsigned char bytes[259];
char name[3 * MAX_PATH];

bool ReadAndName(const wchar_t *fileName, bool askType)
{
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD got = 0;
    const BOOL read = (!askType || GetFileType(file) == FILE_TYPE_DISK) &&
                      ReadFile(file, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(file);
    const int size = WideCharToMultiByte(CP_UTF8, 0, fileName, -1, name, sizeof name, nullptr,
                                         nullptr);
    if (read == 0 || size <= 0) {
        return false;
    }
    name[size - 1] = '\n';
    return std::fwrite(name, 1, static_cast<std::size_t>(size), stdout) ==
           static_cast<std::size_t>(size);
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    const bool askType = argc == 3 && std::wcscmp(argv[1], L"/type") == 0;
    if (argc != (askType ? 3 : 2)) {
        (void)std::fputs("usage: reader_floor [/type] PATTERN\n", stderr);
        return 2;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(argv[argc - 1], &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 1;
    }
    bool allRead = true;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            allRead = ReadAndName(found.cFileName, askType) && allRead;
        }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return std::fflush(stdout) == 0 && allRead ? 0 : 1;
}
