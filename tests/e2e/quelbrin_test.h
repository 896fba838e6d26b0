// The common ground of the end-to-end tests: what the program shows, and a
// fixture that starts it, finds its windows, works its boxes and ends it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "call_log_reading.h"
#include "case_name.h"
#include "expected_listing.h"
#include "program_run.h"
#include "program_under_test.h"
#include "window_reading.h"

// Identifiers the program's window and menu use.
const int START_RECOVERY_ID = 20;
const int DEVICE_COMBO_ID = 21;
const int PROMPT_LABEL_ID = 22;
const int VERSION_LABEL_ID = 23;
const WORD ABOUT_COMMAND = 104;
const WORD EXIT_COMMAND = 105;

const wchar_t MAIN_TITLE[] = L"Varnhelm KVT Quelbrin";
const wchar_t STATUS_CAPTION[] = L"Status";
const wchar_t ABOUT_CAPTION[] = L"About Quelbrin";
const wchar_t COMBO_FIRST_TEXT[] = L"Found Devices";

// With fewer than three cards the program's start-up choice of the third
// entry finds none, and what the edit field shows then is the combo box's
// own rule: it keeps its first text, or it is emptied along with the
// selection (which is what Wine's combo box does).
inline bool IsTextWithoutSelection(const std::wstring &text)
{
    return text == COMBO_FIRST_TEXT || text.empty();
}

const wchar_t DIAGNOSTICS_FILE[] = L"kvt_diagnostics_data.dat";
const long long DIAGNOSTICS_FILE_SIZE = 129 * 2;  // EEPROM words 0 to 128
const std::wstring SUCCESS_TEXT =
    L"Recovered!\n A diagnostics file was generated for use by the manufacturer. \n"
    L"Please send that file to " EXPECTED_SUPPORT_ADDRESS;

class QuelbrinTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the program and waits for its main window; on success
    // mainWindow is set, otherwise the test has failed.
    void Start(const StartOptions &options);
    void StartWith(const SimulatedLibrary &library);

    HWND Control(int id) const { return GetDlgItem(mainWindow, id); }

    // Real key presses go to the window with the keyboard focus in the
    // foreground window; at start that is the main window itself.
    void ReadyForKeys();

    // Presses "Start Recovery" the way a click does (the button's own click
    // message), posted so that the driver is not held by a modal box.
    void PressStartRecovery();
    // Sends a command to the main window as the menu does.
    void PostCommand(WORD command);

    // Checks a success box from every side a user sees, then closes it with
    // its OK button and waits until it is gone.
    void CheckAndCloseStatusBox(HWND box);

    // Posts the About command and waits for the box. The command takes its
    // turn after everything posted before it; when a handler that ran before
    // it opened a modal box, it opens inside that box's loop, with the box
    // still there. So once the About box is open, any box that an earlier
    // command was going to show is on the screen.
    HWND OpenAboutBoxAsMarker();
    void CloseAboutBox(HWND about);

    // Ends the program with File > Exit and checks the exit code.
    void Leave();
    // Waits for the program to end by itself and checks the exit code.
    void ExpectCleanExit();

    std::unique_ptr<ProgramRun> run;
    HWND mainWindow = nullptr;
};

// Fails the current test with a message unless `condition` becomes true.
#define EXPECT_EVENTUALLY(condition, what) EXPECT_TRUE(WaitUntil([&] { return (condition); })) << (what)
#define ASSERT_EVENTUALLY(condition, what) ASSERT_TRUE(WaitUntil([&] { return (condition); })) << (what)
