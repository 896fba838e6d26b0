// FT_WriteEE, apart from the other operations so that only kvtdiag, which
// restores a card, links it. It takes the library that the one loader has
// loaded (device_library.cpp), and never loads one itself.
#include "device_library.h"

#include <cstdlib>

namespace {

bool lookedUp = false;
WriteEEProc writeEE = nullptr;

const char *const WRITING_EXPORT[] = {FT_WRITE_EE_EXPORT};

}  // namespace

FT_STATUS WINAPI FT_WriteEE(FT_HANDLE handle, DWORD wordOffset, WORD value)
{
    if (!lookedUp) {
        lookedUp = true;
        // Loads the library as the other operations do; null once it is
        // loaded with the export.
        if (MissingDeviceLibraryPart(WRITING_EXPORT, _countof(WRITING_EXPORT)) == nullptr) {
            writeEE = FindEntry<WriteEEProc>(GetModuleHandleW(L"" DEVICE_LIBRARY_FILE),
                                             FT_WRITE_EE_EXPORT);
        }
    }
    return writeEE != nullptr ? writeEE(handle, wordOffset, value) : LIBRARY_UNAVAILABLE;
}
