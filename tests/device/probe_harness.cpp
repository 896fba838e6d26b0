#include "probe_harness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "test_files.h"
#include "test_folder.h"
#include "test_process.h"
#include "time_limits.h"

namespace {

void Copy(const char *from, const std::wstring &to)
{
    if (!CopyBuiltFile(from, to)) {
        ADD_FAILURE() << "cannot copy " << from;
    }
}

std::wstring InheritedPath()
{
    wchar_t path[32768] = L"";
    GetEnvironmentVariableW(L"PATH", path, _countof(path));
    return path;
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

std::string FinalState(unsigned deviceCount, unsigned lastStatus)
{
    return "deviceCount=" + std::to_string(deviceCount) +
           " lastStatus=" + std::to_string(lastStatus) + "\r\n";
}

std::vector<std::string> ReadCallLog(const std::wstring &path)
{
    return CallsOfLog(ReadWholeFile(path));
}

const char EARLIER_RUN_BYTES[] = "left by an earlier run";

void LeaveAnEarlierRunsFile(const std::wstring &folder)
{
    EXPECT_TRUE(WriteWholeFile(folder + L"\\kvt_diagnostics_data.dat", EARLIER_RUN_BYTES));
}

std::wstring DiagnosticsFilePath(const ProbeResult &result)
{
    return result.workingFolder + L"\\kvt_diagnostics_data.dat";
}

ProbeResult RunProbe(const SimulatedLibrary &library, const std::vector<std::wstring> &arguments,
                     const ProbeOptions &options)
{
    ProbeResult result;
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT, options.runName);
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
    ProcessStart start;
    start.program = programFolder + L"\\device_probe.exe";
    Copy(PROBE_EXE, start.program);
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
        start.environment.push_back(L"PATH=" + elsewhere + L";" + InheritedPath());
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
    if (options.useScenario) {
        EXPECT_TRUE(WriteWholeFile(scenarioPath, ScenarioText(library)));
    }
    for (const std::wstring &setting :
         SimulatorSettings(options.useScenario ? scenarioPath : L"", logPath, options.stateFile)) {
        start.environment.push_back(setting);
    }
    if (options.prepare != nullptr) {
        options.prepare(work);
    }

    const std::wstring outPath = folder + L"\\stdout.txt";
    const std::wstring errPath = folder + L"\\stderr.txt";
    if (options.loadByFullPath) {
        start.arguments = L"by-full-path " + libraryName;
    }
    for (const std::wstring &argument : arguments) {
        start.arguments += (start.arguments.empty() ? L"" : L" ") + argument;
    }
    start.folder = work;
    start.outputFile = outPath;
    start.errorFile = errPath;
    TestProcess probe(start);
    if (!probe.Started()) {
        ADD_FAILURE() << "cannot start the probe: " << probe.StartError();
        return result;
    }
    if (options.whileRunning != nullptr) {
        options.whileRunning(work, logPath);
    }
    DWORD exitCode = 1;
    if (!probe.WaitForExit(RUN_LIMIT_MS, &exitCode)) {
        probe.End();
        ADD_FAILURE() << "the probe did not finish";
    }
    EXPECT_EQ(exitCode, 0u) << "the probe failed";

    result.standardOutput = ReadWholeFile(outPath);
    result.finalState = ReadWholeFile(errPath);
    result.calls = ReadCallLog(logPath);
    return result;
}

EepromWords DistinctWords(unsigned seed)
{
    EepromWords words;
    for (unsigned k = 0; k < 129; ++k) {
        words.push_back(static_cast<std::uint16_t>(seed * 0x1111u + k * 0x0107u));
    }
    return words;
}
