// The program's writes and flushes (its calls of kernel32.dll's WriteFile
// and FlushFileBuffers), sent through the simulator, which stands in for
// disks and file systems the tests cannot have: one that takes fewer bytes
// than asked and still reports success, one whose folders take no flush,
// and one gone before a folder is opened for its flush (CreateFileW).
#pragma once

#include <windows.h>

#include <string>

struct FILE_WRITE_SEAMS {
    // Each write to this file (as the program names it, in the working
    // folder; empty: none) writes one byte fewer than asked, and reports
    // that count as a success.
    std::wstring shortWriteName;
    // Each flush is logged, "FlushFileBuffers folder -> 1" or "... file
    // -> 1"; a flush of a folder fails with folderFlushError and one of a
    // file with fileFlushError, without flushing, unless it is 0.
    bool logFlushes;
    DWORD folderFlushError;
    DWORD fileFlushError;
    // Not 0: each open of a folder fails with this error, and is logged,
    // "CreateFileW folder -> 0 error=21".
    DWORD folderOpenError;
};

// False when the program imports no WriteFile, FlushFileBuffers or (for a
// folder's open) CreateFileW.
bool SendFileWritesThroughSeams(const FILE_WRITE_SEAMS &seams);
