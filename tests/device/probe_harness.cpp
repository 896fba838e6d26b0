#include "probe_harness.h"

#include <gtest/gtest.h>

#include "call_log_reading.h"
#include "test_files.h"

namespace {

const DWORD PROBE_TIMEOUT_MS = 120000;

std::wstring Widen(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring FreshFolder(const std::wstring &name)
{
    const std::wstring root = WindowsPathOf(TEST_WORK_ROOT);
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring folder = root + L"\\" + name;
    RemoveFolder(folder);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        ADD_FAILURE() << "cannot create the test folder";
    }
    return folder;
}

std::wstring CurrentTestName()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '_';
        }
    }
    return Widen(name);
}

void Copy(const char *from, const std::wstring &to)
{
    if (!CopyFileW(WindowsPathOf(from).c_str(), to.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << from;
    }
}

// The prefix's system folder, which every test process shares.
std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, _countof(folder));
    return length > 0 && length < _countof(folder) ? std::wstring(folder, length) : std::wstring();
}

bool PlacesInSystemFolder(SimulatorPlacement placement)
{
    return placement == SimulatorPlacement::SystemFolderOnly ||
           placement == SimulatorPlacement::BesideProgramAndSystemFolder;
}

// A copy in the shared system folder goes when its run ends, however it ends.
struct SystemFolderCopy {
    std::wstring path;
    ~SystemFolderCopy()
    {
        if (!path.empty() && !DeleteFileW(path.c_str())) {
            ADD_FAILURE() << "cannot remove the library from the system folder";
        }
    }
};

}  // namespace

std::wstring PressWith(const std::wstring &selectionText)
{
    std::wstring argument = L"x";
    for (wchar_t unit : selectionText) {
        wchar_t digits[8];
        swprintf(digits, _countof(digits), L"%04x", static_cast<unsigned>(unit));
        argument += digits;
    }
    return argument;
}

std::vector<std::string> ReadCallLog(const std::wstring &path)
{
    return CallsOfLog(ReadWholeFile(path));
}

bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring DiagnosticsFilePath(const ProbeResult &result)
{
    return result.workingFolder + L"\\kvt_diagnostics_data.dat";
}

ProbeResult RunProbe(const std::string &scenario, const std::vector<std::wstring> &arguments,
                     const ProbeOptions &options)
{
    ProbeResult result;
    const std::wstring folder = FreshFolder(CurrentTestName());
    const std::wstring work =
        options.workingFolder.empty() ? folder + L"\\work" : options.workingFolder;
    const std::wstring elsewhere = folder + L"\\elsewhere";
    CreateDirectoryW(work.c_str(), nullptr);
    CreateDirectoryW(elsewhere.c_str(), nullptr);
    result.workingFolder = work;

    // The probe runs from its own folder, like the program from its release
    // folder; the working directory is another one.
    const std::wstring programFolder = folder + L"\\program";
    CreateDirectoryW(programFolder.c_str(), nullptr);
    const std::wstring probe = programFolder + L"\\device_probe.exe";
    Copy(PROBE_EXE, probe);
    if (PlacesInSystemFolder(options.placement) && !options.loadByFullPath) {
        ADD_FAILURE() << "a library in the system folder needs a name of its own";
        return result;
    }
    const std::wstring libraryName =
        options.loadByFullPath
            ? L"ftd2xx_probe_" + std::to_wstring(GetCurrentProcessId()) + L".dll"
            : L"ftd2xx.dll";
    SystemFolderCopy systemCopy;
    if (PlacesInSystemFolder(options.placement)) {
        systemCopy.path = SystemFolder() + L"\\" + libraryName;
    }
    std::wstring path;
    switch (options.placement) {
    case SimulatorPlacement::BesideProgram:
        Copy(SIMULATOR_DLL, programFolder + L"\\" + libraryName);
        break;
    case SimulatorPlacement::WithoutReadExport:
        Copy(SIMULATOR_NO_READEE_DLL, programFolder + L"\\" + libraryName);
        break;
    case SimulatorPlacement::WorkingDirectoryOnly:
        Copy(SIMULATOR_DLL, work + L"\\" + libraryName);
        break;
    case SimulatorPlacement::OnPathOnly:
        Copy(SIMULATOR_DLL, elsewhere + L"\\" + libraryName);
        path = elsewhere;
        break;
    case SimulatorPlacement::SystemFolderOnly:
        Copy(SIMULATOR_DLL, systemCopy.path);
        break;
    case SimulatorPlacement::BesideProgramAndSystemFolder:
        Copy(SIMULATOR_DLL, programFolder + L"\\" + libraryName);
        Copy(SIMULATOR_NO_READEE_DLL, systemCopy.path);
        break;
    case SimulatorPlacement::None:
        break;
    }

    const std::wstring scenarioPath = folder + L"\\scenario.txt";
    const std::wstring logPath = folder + L"\\calls.log";
    if (scenario.empty()) {
        SetEnvironmentVariableW(L"FTSIM_SCENARIO", nullptr);
    } else {
        EXPECT_TRUE(WriteWholeFile(scenarioPath, scenario));
        SetEnvironmentVariableW(L"FTSIM_SCENARIO", scenarioPath.c_str());
    }
    SetEnvironmentVariableW(L"FTSIM_LOG", logPath.c_str());
    wchar_t savedPath[32768] = L"";
    GetEnvironmentVariableW(L"PATH", savedPath, _countof(savedPath));
    if (!path.empty()) {
        SetEnvironmentVariableW(L"PATH", (path + L";" + savedPath).c_str());
    }
    if (options.prepare != nullptr) {
        options.prepare(work);
    }

    const std::wstring outPath = folder + L"\\stdout.txt";
    const std::wstring errPath = folder + L"\\stderr.txt";
    HANDLE out = InheritableOutputFile(outPath);
    HANDLE err = InheritableOutputFile(errPath);
    std::wstring commandLine = L"device_probe.exe";
    if (options.loadByFullPath) {
        commandLine += L" by-full-path " + libraryName;
    }
    for (const std::wstring &argument : arguments) {
        commandLine += L" " + argument;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(probe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, work.c_str(), &startup, &process);
    CloseHandle(out);
    CloseHandle(err);
    SetEnvironmentVariableW(L"PATH", savedPath);
    if (!started) {
        ADD_FAILURE() << "cannot start the probe, error " << GetLastError();
        return result;
    }
    if (options.whileRunning != nullptr) {
        options.whileRunning(work, logPath);
    }
    if (WaitForSingleObject(process.hProcess, PROBE_TIMEOUT_MS) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, PROBE_TIMEOUT_MS);
        ADD_FAILURE() << "the probe did not finish";
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u) << "the probe failed";

    result.standardOutput = ReadWholeFile(outPath);
    result.finalState = ReadWholeFile(errPath);
    result.calls = ReadCallLog(logPath);
    return result;
}
