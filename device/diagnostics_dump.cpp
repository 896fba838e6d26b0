#include "diagnostics_dump.h"

#include "app_state.h"
#include "diagnostics_file_keeping.h"
#include "folder_flush.h"

const char DIAGNOSTICS_FILE_NAME[] = DIAGNOSTICS_FILE_STEM DIAGNOSTICS_FILE_SUFFIX;

FT_STATUS DumpEepromToFile()
{
    // Created before the first read, so the file is there even when the
    // first read fails. The file an earlier dump left is the only record of
    // that card: unless it is kept, this card is neither read nor
    // programmed.
    const HANDLE file = CreateNewDiagnosticsFile();
    if (file == INVALID_HANDLE_VALUE) {
        AppState.lastStatus = DIAGNOSTICS_FILE_FAILED;
        return AppState.lastStatus;
    }

    unsigned char bytes[DIAGNOSTICS_FILE_MAX_BYTES];
    DWORD length = 0;
    for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
        WORD word = 0;
        AppState.lastStatus = FT_ReadEE(AppState.deviceHandle, offset, &word);
        if (AppState.lastStatus != FT_OK) {
            break;
        }
        bytes[length++] = static_cast<unsigned char>(word & 0xFF);
        bytes[length++] = static_cast<unsigned char>(word >> 8);
    }

    // On the disk before the card is written: once the box appears, the
    // technician may pull the stick or switch off.
    bool fileIntact = WriteDiagnosticsBytes(file, bytes, length);
    // And its name, with the earlier file's new one: a disk may keep a
    // folder's names only once the folder is flushed.
    if (AppState.lastStatus == FT_OK && fileIntact) {
        fileIntact = FlushFolder(L".");
    }
    // A failed read keeps its own status; a lost backup must not let the card
    // be programmed either.
    if (AppState.lastStatus == FT_OK && !fileIntact) {
        AppState.lastStatus = DIAGNOSTICS_FILE_FAILED;
    }
    return AppState.lastStatus;
}

// A disk that cannot make the bytes stable fails at the flush, not at the
// close.
bool WriteDiagnosticsBytes(HANDLE file, const unsigned char *bytes, DWORD length)
{
    DWORD written = 0;
    bool fileIntact =
        length == 0 || (WriteFile(file, bytes, length, &written, nullptr) != 0 && written == length);
    fileIntact = FlushFileBuffers(file) != 0 && fileIntact;
    fileIntact = CloseHandle(file) != 0 && fileIntact;
    return fileIntact;
}
