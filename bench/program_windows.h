// Starting a program as the tests do (tests/support/test_process.h) and
// watching its windows appear, stamped with the performance counter.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "test_process.h"

enum class Polling { Precise, Sparing };

// The windows of the one program being watched.
struct Watch {
    DWORD processId;
    std::vector<HWND> hidden;  // top-level windows of the process, not yet shown
    HWND mainWindow;
    std::int64_t mainShownAt;
    HWND successBox;  // shown and not yet closed
};

extern Watch watch;

// Has the windows that other processes create reported to this thread
// whenever it pumps messages.
void WatchNewWindows();

// Delivers the reports and polls the windows until `done` says so; fails
// when the program ends first or `timeoutMs` passes.
void PumpUntil(HANDLE process, DWORD timeoutMs, Polling polling, const char *what,
               bool (*done)());

// Starts `program` in `folder` with the simulator settings and returns once
// its main window is shown, with the time that took.
std::unique_ptr<TestProcess> StartProgram(const std::wstring &program, const std::wstring &folder,
                                          const std::vector<std::wstring> &settings,
                                          double &startupMs);

// Ends the program as its window's close box would and checks its exit code.
void CloseProgram(TestProcess &process);
