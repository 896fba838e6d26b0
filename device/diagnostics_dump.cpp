#include "diagnostics_dump.h"

#include <cstdio>

#include "app_state.h"
#include "diagnostics_file_keeping.h"

const char DIAGNOSTICS_FILE_NAME[] = DIAGNOSTICS_FILE_STEM DIAGNOSTICS_FILE_SUFFIX;

FT_STATUS DumpEepromToFile()
{
    // The file an earlier dump left is the only record of that card: unless
    // it is kept, this card is neither read nor programmed.
    if (!KeepEarlierDiagnosticsFile()) {
        AppState.lastStatus = DIAGNOSTICS_FILE_FAILED;
        return AppState.lastStatus;
    }
    // Created or emptied before the first read, so the file is there even
    // when the first read fails. The C runtime opens it deny-none: others may
    // read or write it while the dump holds it.
    std::FILE *file = std::fopen(DIAGNOSTICS_FILE_NAME, "wb");
    if (file == nullptr) {
        AppState.lastStatus = DIAGNOSTICS_FILE_FAILED;
        return AppState.lastStatus;
    }

    bool fileIntact = true;
    for (DWORD offset = 0; offset < EEPROM_DUMP_WORDS; ++offset) {
        WORD word = 0;
        AppState.lastStatus = FT_ReadEE(AppState.deviceHandle, offset, &word);
        if (AppState.lastStatus != FT_OK) {
            break;
        }
        const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF),
                                        static_cast<unsigned char>(word >> 8)};
        if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) {
            fileIntact = false;
        }
    }

    // The buffer is written out here, not by the close: some runtimes' fclose
    // reports success although writing out its buffer failed.
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        fileIntact = false;
    }
    if (std::fclose(file) != 0) {
        fileIntact = false;
    }
    // A failed read keeps its own status; a lost backup must not let the card
    // be programmed either.
    if (AppState.lastStatus == FT_OK && !fileIntact) {
        AppState.lastStatus = DIAGNOSTICS_FILE_FAILED;
    }
    return AppState.lastStatus;
}
