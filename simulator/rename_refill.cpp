/*
 * Redirects the program's MoveFileExW import to MoveFileExThenRefill, which does the real rename,
 * logs it and, when the renamed file had the watched name, creates a new file there before
 * returning. RefillAfterRenames finds the import slot, stores name and count in globals and swaps
 * the address; the hook then counts refillsLeft down while refillsMade numbers the files. With no
 * refills left, renames are still made and logged. Call it once per process, since a second call
 * would save the hook as the real function.
 */
#include "rename_refill.h"

#include <cstdint>
#include <cstring>

#include "call_log.h"

namespace {

typedef BOOL(WINAPI *MoveFileExProc)(LPCWSTR, LPCWSTR, DWORD);

MoveFileExProc realMoveFileEx;
std::wstring refillName;
DWORD refillsLeft;
DWORD refillsMade;

void MakeRefill()
{
    ++refillsMade;
    std::string bytes = "made by another copy ";
    AppendDecimal(bytes, refillsMade);
    bytes += "\n";
    // The handle is closed before the hook returns, so the program never meets a half-written
    // file. CREATE_NEW makes this fail rather than replace a file that already has the name.
    HANDLE file = CreateFileW(refillName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A write that takes only part of the text counts as a failure too.
    const bool made = file != INVALID_HANDLE_VALUE &&
                      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                nullptr) != 0 &&
                      written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    std::string line = made ? "FTSIM refill " : "FTSIM refill FAILED ";
    AppendDecimal(line, refillsMade);
    const std::uint64_t now = CounterToMicroseconds(CounterNow());
    AppendLogLine(now, now, line);
}

BOOL WINAPI MoveFileExThenRefill(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    const std::uint64_t enter = CounterToMicroseconds(CounterNow());
    const BOOL moved = realMoveFileEx(from, to, flags);
    const DWORD error = GetLastError();
    std::string line = "MoveFileExW flags=";
    AppendHex(line, flags, 1);
    line += moved ? " -> 1" : " -> 0";
    AppendLogLine(enter, CounterToMicroseconds(CounterNow()), line);
    // Only a successful rename uses up a refill. With a count of 2, a failed rename followed by
    // three good ones gives refills 1 and 2 and nothing after the last.
    if (moved && refillsLeft > 0 && from != nullptr && _wcsicmp(from, refillName.c_str()) == 0) {
        --refillsLeft;
        MakeRefill();
    }
    SetLastError(error);
    return moved;
}

// The slot of the program's import table through which it calls
// kernel32.dll's `function`, or null.
ULONG_PTR *ImportSlot(const char *function)
{
    auto *base = reinterpret_cast<unsigned char *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return nullptr;
    }
    for (auto *library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        if (_stricmp(reinterpret_cast<const char *>(base + library->Name), "kernel32.dll") != 0) {
            continue;
        }
        // Names and addresses lie in two parallel tables; the loader overwrites FirstThunk with
        // addresses, so the other one is preferred for names.
        const DWORD namesAt =
            library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + namesAt);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto *byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) == 0) {
                return &slots->u1.Function;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool RefillAfterRenames(const std::wstring &name, DWORD count)
{
    ULONG_PTR *slot = ImportSlot("MoveFileExW");
    if (slot == nullptr) {
        return false;
    }
    refillName = name;
    refillsLeft = count;
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return false;
    }
    // The real address is saved before the slot changes, so the hook has something to call from
    // its first use.
    realMoveFileEx = reinterpret_cast<MoveFileExProc>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(&MoveFileExThenRefill);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}
