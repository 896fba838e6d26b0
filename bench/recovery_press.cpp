/*
 * Drives one whole press from outside the program: start it, pick the device, post the button's
 * click, answer one success box per card, close it and read the card times from its call log. The
 * window handles come from the shared `watch`, which StartProgram resets and PumpUntil fills in,
 * so only one program can be driven at a time.
 */
#include "recovery_press.h"

#include <windows.h>

#include <memory>

#include "bench_failure.h"
#include "program_windows.h"
#include "resource_ids.h"
#include "simulated_cards.h"
#include "time_limits.h"

std::vector<CardTimes> PressOnce(const std::wstring &program, const std::wstring &folder,
                                 const std::wstring &work, const wchar_t *who, unsigned cards,
                                 const std::function<void()> &whileTheBoxIsUp)
{
    std::wstring log;
    double startupMs = 0.0;
    std::unique_ptr<TestProcess> process =
        StartProgram(program, work, CardsOfOnePress(folder, who, cards, log), startupMs);
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    HWND combo = GetDlgItem(watch.mainWindow, IDC_DEVICE_COMBO);
    HWND button = GetDlgItem(watch.mainWindow, IDC_START_RECOVERY);
    if (combo == nullptr || button == nullptr) {
        Fail("the main window has no device combo box or no Start Recovery button");
    }
    // Entry 0 holds the cards' description; posted, the press leaves this
    // thread free to watch for the boxes.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    PostMessageW(watch.mainWindow, WM_COMMAND, MAKEWPARAM(IDC_START_RECOVERY, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    for (unsigned card = 0; card < cards; ++card) {
        PumpUntil(process->Handle(), STEP_LIMIT_MS, Polling::Sparing, "a success box",
                  [] { return watch.successBox != nullptr; });
        // Runs before OK is posted, so its work falls between two cards.
        whileTheBoxIsUp();
        // As its OK button would.
        PostMessageW(watch.successBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Cleared so that the next PumpUntil waits for a new box instead of returning at once on
        // this one.
        watch.successBox = nullptr;
    }
    WaitForInputIdle(process->Handle(), STEP_LIMIT_MS);
    // Waits for the program to exit, so the log is read only after its last write.
    CloseProgram(*process);
    return RecoveriesInLog(ReadCallLog(log), cards);
}
