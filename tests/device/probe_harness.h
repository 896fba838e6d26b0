// Runs the device probe in a fresh folder against the simulator and
// collects what it left: standard output, the call log, the folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "call_log_reading.h"
#include "crafted_dump.h"
#include "scenario_builder.h"

enum class SimulatorPlacement {
    BesideProgram,         // the normal installation
    None,                  // no device library at all
    WorkingDirectoryOnly,  // a planted DLL in the working directory
    OnPathOnly,            // a DLL in a folder on PATH
    WithoutReadExport,     // a library that lacks FT_ReadEE
    // Only with loadByFullPath, whose own file name keeps these copies in
    // the prefix's shared system folder from every other test:
    SystemFolderOnly,              // the driver's installation
    BesideProgramAndSystemFolder,  // beside the program, and one lacking
                                   // FT_ReadEE in the system folder
};

struct ProbeOptions {
    SimulatorPlacement placement = SimulatorPlacement::BesideProgram;
    // When false, no scenario is named and the simulator offers its own
    // built-in card.
    bool useScenario = true;
    // Loads the library the way of systems without the safe search flags,
    // under a file name of this test process's own.
    bool loadByFullPath = false;
    // The probe's working folder; empty: a fresh one of the test's own.
    std::wstring workingFolder;
    // Runs in the fresh working folder before the probe starts.
    void (*prepare)(const std::wstring &folder) = nullptr;
    // Runs while the probe runs, with the working folder and the call log.
    void (*whileRunning)(const std::wstring &folder, const std::wstring &callLog) = nullptr;
    // The simulator's FTSIM_STATE file; empty: the cards start from the
    // scenario.
    std::wstring stateFile;
    // Names the run's own folder, for a test that runs the probe more than
    // once (with a working folder and state file of its own).
    const char *runName = "";
};

struct ProbeResult {
    std::string standardOutput;      // raw bytes, CR LF as written
    std::string finalState;          // the probe's standard error
    std::vector<std::string> calls;  // the call log, timestamps removed
    std::wstring workingFolder;
};

ProbeResult RunProbe(const SimulatedLibrary &library, const std::vector<std::wstring> &arguments,
                     const ProbeOptions &options = ProbeOptions());

// The probe's argument for one press of the button with this text.
std::wstring PressWith(const std::wstring &selectionText);

// What the probe writes to standard error at its end.
std::string FinalState(unsigned deviceCount, unsigned lastStatus);

std::vector<std::string> ReadCallLog(const std::wstring &path);
std::wstring DiagnosticsFilePath(const ProbeResult &result);

// A file an earlier run left under the fixed name, as a ProbeOptions.prepare.
extern const char EARLIER_RUN_BYTES[];
void LeaveAnEarlierRunsFile(const std::wstring &folder);

// 129 distinct words, so a word out of place shows in a file.
EepromWords DistinctWords(unsigned seed);
