#include "program_run.h"

#include "program_under_test.h"
#include "test_files.h"
#include "test_folder.h"
#include "time_limits.h"

namespace {

const wchar_t PROGRAM_FILE[] = L"quelbrin.exe";
const wchar_t LIBRARY_FILE[] = L"ftd2xx.dll";
const wchar_t SCENARIO_FILE[] = L"scenario.txt";
const wchar_t CALL_LOG_FILE[] = L"calls.log";
const wchar_t OUTPUT_FILE[] = L"stdout.txt";
const wchar_t ERROR_FILE[] = L"stderr.txt";
const wchar_t STATE_FILE[] = L"cards.txt";

std::wstring Joined(const std::wstring &folder, const std::wstring &name)
{
    return folder + L"\\" + name;
}

// The program runs on a desktop of the driver's own, which Wine shows as a
// virtual desktop of its own: no window manager is asked to place, frame or
// take down its windows, and nothing else on the display takes the
// foreground or the keyboard from it. The driver's thread moves there too,
// since window searches, the foreground and SendInput act on the thread's
// desktop.
const wchar_t TEST_DESKTOP[] = L"quelbrin-e2e";
const wchar_t TEST_DESKTOP_SIZE[] = L"1024x768";

// Wine makes a named desktop a virtual one when its prefix gives it a size.
void GiveTestDesktopItsSize()
{
    HKEY desktops = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &desktops, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExW(desktops, TEST_DESKTOP, 0, REG_SZ,
                   reinterpret_cast<const BYTE *>(TEST_DESKTOP_SIZE), sizeof TEST_DESKTOP_SIZE);
    RegCloseKey(desktops);
}

bool EnterTestDesktop()
{
    static HDESK desktop = nullptr;
    if (desktop == nullptr) {
        GiveTestDesktopItsSize();
        desktop = CreateDesktopW(TEST_DESKTOP, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (desktop == nullptr) {
            return false;
        }
        if (!SetThreadDesktop(desktop)) {
            CloseDesktop(desktop);
            desktop = nullptr;
            return false;
        }
    }
    return true;
}

}  // namespace

ProgramRun::ProgramRun(const StartOptions &options)
{
    if (!EnterTestDesktop()) {
        setupError = LastErrorText("entering the test desktop");
        return;
    }
    folder = options.sameFolderAgain ? TestFolder(TEST_WORK_ROOT) : FreshTestFolder(TEST_WORK_ROOT);
    ProcessStart start;
    start.program = Joined(folder, PROGRAM_FILE);
    if (!CopyBuiltFile(PROGRAM_UNDER_TEST_PATH, start.program)) {
        setupError = LastErrorText("copying " PROGRAM_UNDER_TEST_PATH);
        return;
    }
    if (!CopyBuiltFile(DEVICE_LIBRARY_SIMULATOR_PATH, Joined(folder, LIBRARY_FILE))) {
        setupError = LastErrorText("copying " DEVICE_LIBRARY_SIMULATOR_PATH);
        return;
    }
    const std::wstring scenario = options.useScenario ? Joined(folder, SCENARIO_FILE) : L"";
    if (options.useScenario && !WriteWholeFile(scenario, ScenarioText(options.library))) {
        setupError = LastErrorText("writing the scenario");
        return;
    }
    start.environment = SimulatorSettings(scenario, Joined(folder, CALL_LOG_FILE),
                                          options.cardsRemember ? Joined(folder, STATE_FILE) : L"");
    start.arguments = options.arguments;
    start.folder = folder;
    start.outputFile = Joined(folder, OUTPUT_FILE);
    start.errorFile = Joined(folder, ERROR_FILE);
    start.desktop = TEST_DESKTOP;
    start.giveShowCommand = options.giveShowCommand;
    start.showCommand = options.showCommand;
    start.givePosition = options.givePosition;
    start.position = options.position;
    process = std::make_unique<TestProcess>(start);
    setupError = process->StartError();
}

ProgramRun::~ProgramRun()
{
    process.reset();  // ends the program if it still runs
    if (!folder.empty() && !keepFolder) {
        RemoveFolder(folder);
    }
}

bool ProgramRun::WaitForExit(DWORD *exitCode) const
{
    return process && process->WaitForExit(STEP_LIMIT_MS, exitCode);
}

std::string ProgramRun::StandardOutput() const
{
    return ReadWholeFile(Joined(folder, OUTPUT_FILE));
}

std::string ProgramRun::CallLog() const
{
    return ReadWholeFile(Joined(folder, CALL_LOG_FILE));
}

bool ProgramRun::FileExists(const std::wstring &name) const
{
    return ::FileExists(Joined(folder, name));
}

long long ProgramRun::FileSize(const std::wstring &name) const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Joined(folder, name).c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
