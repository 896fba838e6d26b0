// One run of quelbrin.exe as a user starts it: in a working folder of its
// own that holds the program and the simulated device library, with its
// standard output redirected into a file of that folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "simulated_cards.h"

// How long a wait for the program lasts before the test gives up. It bounds
// the wait only; no test measures how long anything took.
const DWORD PATIENCE_MS = 20000;

struct StartOptions {
    // The simulated library's cards; when false, no scenario is named and the
    // simulator offers its own default card.
    bool useScenario = true;
    SimulatedLibrary library;
    std::wstring arguments;       // appended to the command line
    bool giveShowCommand = false;  // STARTF_USESHOWWINDOW with showCommand
    WORD showCommand = SW_SHOWNORMAL;
};

class ProgramRun {
public:
    explicit ProgramRun(const StartOptions &options);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    // Whether the folder, the copies and the process were all made; when not,
    // setupError says what failed.
    bool Started() const { return processHandle != nullptr; }
    const std::string &SetupError() const { return setupError; }

    DWORD ProcessId() const { return processId; }
    DWORD ThreadId() const { return threadId; }
    bool IsRunning() const;

    // Waits for the process to end; false when it is still running after
    // PATIENCE_MS.
    bool WaitForExit(DWORD *exitCode);

    // Files of the working folder, read whole; empty when missing.
    std::string StandardOutput() const;
    std::string CallLog() const;
    bool FileExists(const std::wstring &name) const;
    long long FileSize(const std::wstring &name) const;  // -1 when missing

    const std::wstring &Folder() const { return folder; }

    // Keeps the working folder after the run, for a look at a failure.
    void KeepFolder() { keepFolder = true; }

private:
    std::string ReadFile(const std::wstring &name) const;

    std::wstring folder;
    std::string setupError;
    HANDLE processHandle = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    bool keepFolder = false;
};

// A printable form of a text for failure messages.
std::string Narrow(const std::wstring &text);
