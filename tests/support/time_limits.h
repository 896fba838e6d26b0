// How long the harness waits before it gives up, and its one polling wait.
// Only waits are bounded: nothing measures how long anything took. A wait
// that runs inside another is always the shorter one, so the innermost gives
// up first and its failure says what it waited for. tests/CMakeLists.txt
// reads CTest's limits from the last block, so keep each on one line.
#pragma once

#include <windows.h>

// One answer to a message sent to another process's window. In a new Wine
// prefix the first uses of the desktop and the clipboard can hold the
// program's thread for some ten seconds.
const DWORD ANSWER_LIMIT_MS = 30000;
// One step of a test: a window appears or goes, a file appears, a process
// ends. The condition may wait once for an answer each time it is looked at.
const DWORD STEP_LIMIT_MS = 40000;
// The program's main window, ready: the first start in a new Wine prefix
// also sets up the desktop and its fonts.
const DWORD START_LIMIT_MS = 60000;
// A whole run of a process that the test only waits for: the device probe,
// the benchmark's floor calls.
const DWORD RUN_LIMIT_MS = 120000;

// CTest's: listing the tests of a test program, and one test of each
// folder. A user-interface test waits for nothing itself: it opens its box
// in its own process, which in a new Wine prefix takes as long as a start.
const DWORD DISCOVERY_LIMIT_MS = 120000;
const DWORD DEVICE_TEST_LIMIT_MS = 180000;
const DWORD UI_TEST_LIMIT_MS = 60000;
const DWORD E2E_TEST_LIMIT_MS = 330000;
const DWORD KVTDIAG_TEST_LIMIT_MS = 180000;
// A program that crashes: Wine's start of it, and its end.
const DWORD CRASH_TEST_LIMIT_MS = 60000;

static_assert(ANSWER_LIMIT_MS < STEP_LIMIT_MS, "an answer would outlast the step that asks");
static_assert(STEP_LIMIT_MS <= START_LIMIT_MS && START_LIMIT_MS < RUN_LIMIT_MS,
              "a step, a start and a run each take longer than the one before");
static_assert(START_LIMIT_MS <= UI_TEST_LIMIT_MS, "a user-interface test must have a start's time");
// A device test: a step beside the probe (waiting for its file), then the
// rest of the probe's run.
static_assert(STEP_LIMIT_MS + RUN_LIMIT_MS < DEVICE_TEST_LIMIT_MS,
              "CTest would end a device test before its own wait gives up");
// A reader test: a run of kvtdiag, waited for whole.
static_assert(RUN_LIMIT_MS < KVTDIAG_TEST_LIMIT_MS,
              "CTest would end a reader test before its run of the reader gives up");
// An end-to-end test: the start, then three steps, each with its last answer.
static_assert(START_LIMIT_MS + ANSWER_LIMIT_MS + 3 * (STEP_LIMIT_MS + ANSWER_LIMIT_MS) <
                  E2E_TEST_LIMIT_MS,
              "CTest would end an end-to-end test before its own waits give up");

// Looks at `condition` until it holds or `limit` has passed.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD limit = STEP_LIMIT_MS)
{
    const ULONGLONG giveUpAt = GetTickCount64() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (GetTickCount64() >= giveUpAt) {
            return false;
        }
        Sleep(20);
    }
}
