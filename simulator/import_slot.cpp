/*
 * Walks the running executable's import descriptors for kernel32.dll, matches an imported name and
 * overwrites the address stored beside it, so later calls through that import reach the
 * replacement. Calls made from other modules go through their own import tables and stay as they
 * were. The caller gets the old address and must keep it, since nothing here remembers it.
 */
#include "import_slot.h"

#include <windows.h>

#include <cstring>

namespace {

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
        // The loader fills FirstThunk with addresses, so the names are read from the parallel
        // OriginalFirstThunk table when there is one: entry 3 there names slot 3 here.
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

void *ReplaceKernelImport(const char *function, void *replacement)
{
    ULONG_PTR *slot = ImportSlot(function);
    DWORD protection = 0;
    // The page that holds the table may be read-only, so it is made writable for the one store and
    // then given its old protection back.
    if (slot == nullptr || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return nullptr;
    }
    void *real = reinterpret_cast<void *>(*slot);
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return real;
}
