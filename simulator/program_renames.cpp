/*
 * Puts MoveFileExThroughSeams in place of the program's MoveFileExW import and stages a rival's
 * actions around the real rename. Each call may first move the file away, then fails or performs
 * the rename, logs it, and last may create a new file under the old name. The settings are a
 * private copy that is used up as calls arrive: moveAwayName is cleared and refills counts down.
 * Install once, because a second call would record the replacement as the real function and
 * recurse.
 */
#include "program_renames.h"

#include <cstdint>

#include "call_log.h"
#include "import_slot.h"

namespace {

typedef BOOL(WINAPI *MoveFileExProc)(LPCWSTR, LPCWSTR, DWORD);

MoveFileExProc realMoveFileEx;
RENAME_SEAMS seams;
DWORD refillsMade;

void LogNow(const std::string &line)
{
    const std::uint64_t now = CounterToMicroseconds(CounterNow());
    AppendLogLine(now, now, line);
}

void MakeRefill()
{
    // Counts attempts, not successes: if the first create fails, the next file still says 2.
    ++refillsMade;
    std::string bytes = "made by another copy ";
    AppendDecimal(bytes, refillsMade);
    bytes += "\n";
    // CREATE_NEW fails when the name exists, so a refill cannot overwrite a file; the log then
    // says FAILED.
    HANDLE file =
        CreateFileW(seams.refillName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool made = file != INVALID_HANDLE_VALUE &&
                      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                nullptr) != 0 &&
                      written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    std::string line = made ? "FTSIM refill " : "FTSIM refill FAILED ";
    AppendDecimal(line, refillsMade);
    LogNow(line);
}

bool Names(LPCWSTR path, const std::wstring &name)
{
    return !name.empty() && path != nullptr && _wcsicmp(path, name.c_str()) == 0;
}

void MoveAwayFirst()
{
    const bool moved =
        realMoveFileEx(seams.moveAwayName.c_str(), seams.movedAwayTo.c_str(), 0) != 0;
    // Cleared even after a failed move, so this happens at most once.
    seams.moveAwayName.clear();
    LogNow(moved ? "FTSIM moved away" : "FTSIM moved away FAILED");
}

bool IsFolder(LPCWSTR path)
{
    const DWORD attributes = path == nullptr ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL WINAPI MoveFileExThroughSeams(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (Names(from, seams.moveAwayName)) {
        MoveAwayFirst();
    }
    const std::uint64_t enter = CounterToMicroseconds(CounterNow());
    BOOL moved = FALSE;
    if (seams.ontoFolderError != 0 && IsFolder(to)) {
        SetLastError(seams.ontoFolderError);
    } else {
        moved = realMoveFileEx(from, to, flags);
    }
    // Saved before the logging and the refill, whose own system calls could replace what the
    // caller is to see.
    const DWORD error = GetLastError();
    std::string line = "MoveFileExW flags=";
    AppendHex(line, flags, 1);
    line += moved ? " -> 1" : " -> 0";
    AppendLogLine(enter, CounterToMicroseconds(CounterNow()), line);
    if (moved && seams.refills > 0 && Names(from, seams.refillName)) {
        --seams.refills;
        MakeRefill();
    }
    SetLastError(error);
    return moved;
}

}  // namespace

bool SendRenamesThroughSeams(const RENAME_SEAMS &given)
{
    seams = given;
    realMoveFileEx = reinterpret_cast<MoveFileExProc>(
        ReplaceKernelImport("MoveFileExW", reinterpret_cast<void *>(&MoveFileExThroughSeams)));
    return realMoveFileEx != nullptr;
}
