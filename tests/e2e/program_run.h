// One run of quelbrin.exe as a user starts it: in a working folder of its
// own that holds the program and the simulated device library, with its
// standard output redirected into a file of that folder.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "scenario_builder.h"
#include "test_process.h"
#include "test_text.h"

struct StartOptions {
    // The simulated library's cards; when false, no scenario is named and the
    // simulator offers its own default card.
    bool useScenario = true;
    SimulatedLibrary library;
    std::wstring arguments;       // appended to the command line
    bool giveShowCommand = false;  // STARTF_USESHOWWINDOW with showCommand
    WORD showCommand = SW_SHOWNORMAL;
    bool givePosition = false;  // STARTF_USEPOSITION with position
    POINT position = {0, 0};
    // The simulated cards keep their EEPROM words in a state file of the
    // working folder, from one run to the next.
    bool cardsRemember = false;
    // Starts in the working folder that the test's earlier run left (see
    // KeepFolder), with everything in it, instead of a fresh one.
    bool sameFolderAgain = false;
};

class ProgramRun {
public:
    explicit ProgramRun(const StartOptions &options);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Whether the folder, the copies and the process were all made; when not,
    // setupError says what failed.
    bool Started() const { return process && process->Started(); }
    const std::string &SetupError() const { return setupError; }

    DWORD ProcessId() const { return process ? process->Id() : 0; }
    DWORD ThreadId() const { return process ? process->ThreadId() : 0; }
    bool IsRunning() const { return process && process->IsRunning(); }

    // Waits for the process to end; false when it is still running after a
    // step's time.
    bool WaitForExit(DWORD *exitCode) const;

    // Files of the working folder, read whole; empty when missing.
    std::string StandardOutput() const;
    std::string CallLog() const;
    bool FileExists(const std::wstring &name) const;
    long long FileSize(const std::wstring &name) const;  // -1 when missing

    const std::wstring &Folder() const { return folder; }

    // Keeps the working folder after the run, for a look at a failure.
    void KeepFolder() { keepFolder = true; }

private:
    std::wstring folder;
    std::string setupError;
    std::unique_ptr<TestProcess> process;
    bool keepFolder = false;
};
