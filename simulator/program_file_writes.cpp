#include "program_file_writes.h"

#include <cstdint>

#include "call_log.h"
#include "file_identity.h"
#include "import_slot.h"

namespace {

typedef BOOL(WINAPI *WriteFileProc)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *FlushFileBuffersProc)(HANDLE);
typedef HANDLE(WINAPI *CreateFileWProc)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                        DWORD, HANDLE);

WriteFileProc realWriteFile;
FlushFileBuffersProc realFlushFileBuffers;
CreateFileWProc realCreateFileW;
FILE_WRITE_SEAMS seams;

bool Identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION &identity)
{
    return GetFileInformationByHandle(handle, &identity) != 0;
}

// Whether the handle is open on the file of that name, whatever name the
// program opened it by.
bool IsOpenOn(HANDLE handle, const std::wstring &name)
{
    // An empty name stops the test before any system call. The name is looked up anew on each
    // call, so a file created later under it is found too.
    BY_HANDLE_FILE_INFORMATION written;
    BY_HANDLE_FILE_INFORMATION named;
    return !name.empty() && Identify(handle, written) && IdentifyFile(name.c_str(), named) == ERROR_SUCCESS &&
           SameFile(written, named);
}

BOOL WINAPI WriteFileThroughSeams(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written,
                                  LPOVERLAPPED overlapped)
{
    const DWORD error = GetLastError();
    // Zero-byte writes go straight through, since count - 1 would wrap to 0xFFFFFFFF. A write of
    // 100 bytes asks the real function for 99, and on success the caller sees 99 written.
    if (count > 0 && overlapped == nullptr && IsOpenOn(handle, seams.shortWriteName)) {
        const std::uint64_t enter = CounterToMicroseconds(CounterNow());
        const BOOL wrote = realWriteFile(handle, bytes, count - 1, written, nullptr);
        std::string line = "WriteFile short count=";
        AppendDecimal(line, count);
        line += wrote ? " -> 1 written=" : " -> 0 written=";
        AppendDecimal(line, written != nullptr ? *written : 0);
        AppendLogLine(enter, CounterToMicroseconds(CounterNow()), line);
        return wrote;
    }
    // The identity checks may have changed the last error; the real call starts with the caller's
    // value.
    SetLastError(error);
    return realWriteFile(handle, bytes, count, written, overlapped);
}

BOOL WINAPI FlushFileBuffersThroughSeams(HANDLE handle)
{
    const std::uint64_t enter = CounterToMicroseconds(CounterNow());
    BY_HANDLE_FILE_INFORMATION identity;
    // A handle that cannot be identified counts as a file.
    const bool folder =
        Identify(handle, identity) && (identity.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const DWORD refused = folder ? seams.folderFlushError : seams.fileFlushError;
    BOOL flushed = FALSE;
    if (refused != 0) {
        SetLastError(refused);
    } else {
        flushed = realFlushFileBuffers(handle);
    }
    // Taken before the logging, which could change it, and restored for the caller at the end.
    const DWORD error = GetLastError();
    std::string line = folder ? "FlushFileBuffers folder" : "FlushFileBuffers file";
    line += flushed ? " -> 1" : " -> 0 error=";
    if (!flushed) {
        AppendDecimal(line, error);
    }
    AppendLogLine(enter, CounterToMicroseconds(CounterNow()), line);
    SetLastError(error);
    return flushed;
}

HANDLE WINAPI CreateFileWThroughSeams(LPCWSTR name, DWORD access, DWORD sharing,
                                      LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                      DWORD flags, HANDLE model)
{
    const DWORD error = GetLastError();
    const DWORD attributes = name != nullptr ? GetFileAttributesW(name) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        const std::uint64_t now = CounterToMicroseconds(CounterNow());
        std::string line = "CreateFileW folder -> 0 error=";
        AppendDecimal(line, seams.folderOpenError);
        AppendLogLine(now, now, line);
        SetLastError(seams.folderOpenError);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(error);
    return realCreateFileW(name, access, sharing, security, disposition, flags, model);
}

}  // namespace

bool SendFileWritesThroughSeams(const FILE_WRITE_SEAMS &given)
{
    seams = given;
    if (!seams.shortWriteName.empty()) {
        realWriteFile = reinterpret_cast<WriteFileProc>(
            ReplaceKernelImport("WriteFile", reinterpret_cast<void *>(&WriteFileThroughSeams)));
        if (realWriteFile == nullptr) {
            return false;
        }
    }
    if (seams.logFlushes) {
        realFlushFileBuffers = reinterpret_cast<FlushFileBuffersProc>(ReplaceKernelImport(
            "FlushFileBuffers", reinterpret_cast<void *>(&FlushFileBuffersThroughSeams)));
        if (realFlushFileBuffers == nullptr) {
            return false;
        }
    }
    if (seams.folderOpenError != 0) {
        realCreateFileW = reinterpret_cast<CreateFileWProc>(
            ReplaceKernelImport("CreateFileW", reinterpret_cast<void *>(&CreateFileWThroughSeams)));
        if (realCreateFileW == nullptr) {
            return false;
        }
    }
    return true;
}
