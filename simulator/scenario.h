// What the simulated machine looks like: its devices and the statuses and
// delays its calls have. Built from the FTSIM_SCENARIO file (see
// scenario_file.h and README.md) or, without one, the built-in single card.
#pragma once

#include "device_library.h"

#include <cstddef>
#include <string>
#include <vector>

enum Operation {
    OPERATION_CREATE_DEVICE_INFO_LIST,
    OPERATION_GET_DEVICE_INFO_LIST,
    OPERATION_OPEN_EX,
    OPERATION_READ_EE,
    OPERATION_EEPROM_PROGRAM,
    OPERATION_CLOSE,
    OPERATION_WRITE_EE,
    OPERATION_COUNT
};

// The export names, indexed by Operation.
extern const char *const OPERATION_NAMES[OPERATION_COUNT];

const DWORD DEFAULT_EEPROM_WORDS = 1024;
// The most EEPROM words a scenario or state file may give one device, so
// that a mistyped file cannot exhaust memory.
const std::size_t MAX_EEPROM_WORDS_GIVEN = 65536;

struct SimulatedDevice {
    DWORD flags;
    DWORD type;
    DWORD id;
    DWORD locId;
    // Raw bytes as the listing carries them, zero padded; a full field has
    // no terminator. The scenario's, until the card has been programmed:
    // from then on each enumeration takes them from its words.
    unsigned char serialNumber[DEVICE_SERIAL_NUMBER_SIZE];
    unsigned char description[DEVICE_DESCRIPTION_SIZE];
    bool programmed;  // here or, through the state file, in an earlier process
    bool held;  // open in another program
    FT_STATUS openStatus;
    bool hasReadFailOffset;
    DWORD readFailOffset;
    FT_STATUS readFailStatus;
    FT_STATUS programStatus;
    FT_STATUS closeStatus;  // not 0: FT_Close fails, and the device stays open
    std::vector<WORD> eeprom;  // from offset 0; words past the end read 0xFFFF
    DWORD eepromWords;         // reads at or past this fail
    DWORD listedHandle;        // the listing's ftHandle while not open here
    std::string openWaitsFor;  // a path; an open of this device waits for it
    // The faults of a card being written: a write that fails at a word; a
    // word that takes no write yet reports success, as worn or protected
    // memory does; a card pulled out after so many writes.
    bool hasWriteFailOffset;
    DWORD writeFailOffset;
    FT_STATUS writeFailStatus;
    bool hasWriteIgnoredOffset;
    DWORD writeIgnoredOffset;
    bool pullsOut;
    DWORD writesBeforePulled;

    // State while the process runs.
    bool open;        // until FT_Close
    bool openFailed;  // an FT_OpenEx got its open_status
    DWORD wordsWritten;  // by FT_WriteEE
};

// What a programmed card enumerates with: the description and serial
// number that its words now hold, as a real card shows them once the
// system enumerates it again.
void ListFromWords(SimulatedDevice &device);

struct Scenario {
    bool valid;
    FT_STATUS createStatus;
    FT_STATUS listStatus;
    bool hasCreateCount;
    DWORD createCount;
    bool hasListCount;
    DWORD listCount;
    double latencyMs;
    bool hasOperationLatency[OPERATION_COUNT];
    double operationLatencyMs[OPERATION_COUNT];
    std::vector<SimulatedDevice> devices;
    // The program's renames away from this name are each followed by a new
    // file of the name, refillCount times (see program_renames.h).
    std::string refillName;
    DWORD refillCount;
    // Its first rename away from moveAwayName is preceded by another copy's
    // of the same file, to movedAwayTo.
    std::string moveAwayName;
    std::string movedAwayTo;
    // Not 0: its renames onto a folder fail with this error.
    DWORD renameOntoFolderError;
    // Its writes to this file come out a byte short (see
    // program_file_writes.h).
    std::string shortWriteName;
    // Its flushes are logged, and those of a folder or of a file fail with
    // these errors, unless they are 0.
    bool logsFlushes;
    DWORD folderFlushError;
    DWORD fileFlushError;
    // Not 0: its opens of a folder fail with this error (a disk gone before
    // the folder's flush).
    DWORD folderOpenError;
    // A card was pulled out: every call fails as with no device.
    bool cardPulled;
};

// A scenario with no devices yet, as a file without any settings gives.
void ResetScenario(Scenario &scenario);

// A device as a [device] block without any keys gives.
SimulatedDevice BlankDevice();

// The built-in card's EEPROM words, which a scenario's "eeprom = default"
// gives too.
std::vector<WORD> DefaultCardEeprom();

// The built-in single card.
void LoadDefaultScenario(Scenario &scenario);
