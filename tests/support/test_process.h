// The one way the harness starts a program: with the environment, working
// folder and standard handles it chooses, tied to this process so that a
// test ended early leaves nothing running.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ProcessStart {
    std::wstring program;    // a full Windows path
    std::wstring arguments;  // after the program's quoted path
    std::wstring folder;     // the working folder
    // NAME=value settings over this process's environment, which passes on
    // none of its own simulator (FTSIM_) settings.
    std::vector<std::wstring> environment;
    // Standard output, and standard error unless it has a file of its own;
    // empty: neither is redirected.
    std::wstring outputFile;
    std::wstring errorFile;
    // Instead of outputFile: an inheritable handle that the caller keeps,
    // such as a pipe's.
    HANDLE outputHandle = nullptr;
    const wchar_t *desktop = nullptr;  // null: this process's own
    bool giveShowCommand = false;      // STARTF_USESHOWWINDOW with showCommand
    WORD showCommand = SW_SHOWNORMAL;
    bool givePosition = false;  // STARTF_USEPOSITION with position
    POINT position = {0, 0};    // of the first overlapped window, on the screen
    // A console of its own (CREATE_NEW_CONSOLE), as Explorer gives a console
    // program; its standard handles are that console's unless redirected.
    bool newConsole = false;
};

class TestProcess {
public:
    explicit TestProcess(const ProcessStart &start);
    ~TestProcess();  // ends the process if it still runs
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    // When the process could not be started, the error says why.
    bool Started() const { return process != nullptr; }
    const std::string &StartError() const { return startError; }

    HANDLE Handle() const { return process; }
    DWORD Id() const { return processId; }
    DWORD ThreadId() const { return threadId; }
    bool IsRunning() const;

    // False when the process still runs after `limit`.
    bool WaitForExit(DWORD limit, DWORD *exitCode) const;
    // Ends the process at once and waits until it is gone.
    void End();

private:
    HANDLE process = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    std::string startError;
};
