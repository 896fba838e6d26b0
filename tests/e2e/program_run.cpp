#include "program_run.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "program_under_test.h"
#include "test_files.h"

namespace {

const wchar_t PROGRAM_FILE[] = L"quelbrin.exe";
const wchar_t LIBRARY_FILE[] = L"ftd2xx.dll";
const wchar_t SCENARIO_FILE[] = L"scenario.txt";
const wchar_t CALL_LOG_FILE[] = L"calls.log";
const wchar_t OUTPUT_FILE[] = L"stdout.txt";
const wchar_t ERROR_FILE[] = L"stderr.txt";

std::wstring Joined(const std::wstring &folder, const std::wstring &name)
{
    return folder + L"\\" + name;
}

std::string LastErrorText(const char *what)
{
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// A new, empty folder under the temporary folder, named after this process
// and a counter, so that no run meets what an earlier one left.
std::wstring NewWorkingFolder()
{
    static unsigned runNumber = 0;
    wchar_t tempPath[MAX_PATH];
    const DWORD length = GetTempPathW(_countof(tempPath), tempPath);
    if (length == 0 || length >= _countof(tempPath)) {
        return std::wstring();
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        wchar_t name[64];
        std::swprintf(name, _countof(name), L"quelbrin-e2e-%lu-%u",
                      static_cast<unsigned long>(GetCurrentProcessId()), ++runNumber);
        const std::wstring folder = std::wstring(tempPath) + name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            return folder;
        }
    }
    return std::wstring();
}

bool StartsWithIgnoringCase(const wchar_t *text, const wchar_t *prefix)
{
    for (; *prefix != L'\0'; ++text, ++prefix) {
        if (std::towupper(*text) != std::towupper(*prefix)) {
            return false;
        }
    }
    return true;
}

// This process's environment without any simulator setting of its own, plus
// the given entries: the block CreateProcessW hands to the program.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring> &entries)
{
    std::vector<wchar_t> block;
    wchar_t *inherited = GetEnvironmentStringsW();
    for (const wchar_t *entry = inherited; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        if (!StartsWithIgnoringCase(entry, L"FTSIM_")) {
            block.insert(block.end(), entry, entry + std::wcslen(entry) + 1);
        }
    }
    if (inherited != nullptr) {
        FreeEnvironmentStringsW(inherited);
    }
    for (const std::wstring &entry : entries) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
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

// A job that ends the program when the driver ends, whichever way: a test
// killed for running too long leaves no program behind.
HANDLE JobEndingWithTheDriver()
{
    static HANDLE job = nullptr;
    if (job == nullptr) {
        job = CreateJobObjectW(nullptr, nullptr);
        if (job != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                    sizeof limits);
        }
    }
    return job;
}

}  // namespace

std::string Narrow(const std::wstring &text)
{
    std::string narrow;
    for (const wchar_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            narrow += static_cast<char>(unit);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(unit));
            narrow += code;
        }
    }
    return narrow;
}

ProgramRun::ProgramRun(const StartOptions &options)
{
    if (!EnterTestDesktop()) {
        setupError = LastErrorText("entering the test desktop");
        return;
    }
    folder = NewWorkingFolder();
    if (folder.empty()) {
        setupError = LastErrorText("creating the working folder");
        return;
    }
    const std::wstring program = Joined(folder, PROGRAM_FILE);
    if (!CopyFileW(WindowsPathOf(PROGRAM_UNDER_TEST_PATH).c_str(), program.c_str(), FALSE)) {
        setupError = LastErrorText("copying " PROGRAM_UNDER_TEST_PATH);
        return;
    }
    if (!CopyFileW(WindowsPathOf(DEVICE_LIBRARY_SIMULATOR_PATH).c_str(),
                   Joined(folder, LIBRARY_FILE).c_str(), FALSE)) {
        setupError = LastErrorText("copying " DEVICE_LIBRARY_SIMULATOR_PATH);
        return;
    }

    std::vector<std::wstring> settings{L"FTSIM_LOG=" + Joined(folder, CALL_LOG_FILE)};
    if (options.useScenario) {
        const std::wstring scenario = Joined(folder, SCENARIO_FILE);
        if (!WriteWholeFile(scenario, ScenarioText(options.library))) {
            setupError = LastErrorText("writing the scenario");
            return;
        }
        settings.push_back(L"FTSIM_SCENARIO=" + scenario);
    }
    std::vector<wchar_t> environment = EnvironmentWith(settings);

    const HANDLE output = InheritableOutputFile(Joined(folder, OUTPUT_FILE));
    const HANDLE errors = InheritableOutputFile(Joined(folder, ERROR_FILE));
    if (output == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE) {
        setupError = LastErrorText("creating the output files");
        if (output != INVALID_HANDLE_VALUE) {
            CloseHandle(output);
        }
        if (errors != INVALID_HANDLE_VALUE) {
            CloseHandle(errors);
        }
        return;
    }

    std::vector<wchar_t> desktopName(TEST_DESKTOP, TEST_DESKTOP + _countof(TEST_DESKTOP));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktopName.data();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    if (options.giveShowCommand) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = options.showCommand;
    }
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!options.arguments.empty()) {
        commandLine += L" " + options.arguments;
    }
    std::vector<wchar_t> commandBuffer(commandLine.begin(), commandLine.end());
    commandBuffer.push_back(L'\0');

    PROCESS_INFORMATION process{};
    const BOOL created = CreateProcessW(program.c_str(), commandBuffer.data(), nullptr, nullptr,
                                        TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                                        environment.data(),
                                        folder.c_str(), &startup, &process);
    if (!created) {
        setupError = LastErrorText("starting quelbrin.exe");
    }
    CloseHandle(output);
    CloseHandle(errors);
    if (created) {
        const HANDLE job = JobEndingWithTheDriver();
        if (job != nullptr) {
            AssignProcessToJobObject(job, process.hProcess);
        }
        ResumeThread(process.hThread);
        CloseHandle(process.hThread);
        processHandle = process.hProcess;
        processId = process.dwProcessId;
        threadId = process.dwThreadId;
    }
}

ProgramRun::~ProgramRun()
{
    if (processHandle != nullptr) {
        if (IsRunning()) {
            TerminateProcess(processHandle, 0xDEAD);
            WaitForSingleObject(processHandle, PATIENCE_MS);
        }
        CloseHandle(processHandle);
    }
    if (!folder.empty() && !keepFolder) {
        RemoveFolder(folder);
    }
}

bool ProgramRun::IsRunning() const
{
    return processHandle != nullptr && WaitForSingleObject(processHandle, 0) == WAIT_TIMEOUT;
}

bool ProgramRun::WaitForExit(DWORD *exitCode)
{
    if (processHandle == nullptr ||
        WaitForSingleObject(processHandle, PATIENCE_MS) != WAIT_OBJECT_0) {
        return false;
    }
    return GetExitCodeProcess(processHandle, exitCode) != 0;
}

std::string ProgramRun::ReadFile(const std::wstring &name) const
{
    return ReadWholeFile(Joined(folder, name));
}

std::string ProgramRun::StandardOutput() const
{
    return ReadFile(OUTPUT_FILE);
}

std::string ProgramRun::CallLog() const
{
    return ReadFile(CALL_LOG_FILE);
}

bool ProgramRun::FileExists(const std::wstring &name) const
{
    return GetFileAttributesW(Joined(folder, name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

long long ProgramRun::FileSize(const std::wstring &name) const
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Joined(folder, name).c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
