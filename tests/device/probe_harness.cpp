#include "probe_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const DWORD PROBE_TIMEOUT_MS = 120000;

// Wine maps the Unix root to drive Z:.
std::wstring WindowsPath(const char *unixPath)
{
    std::wstring path = L"Z:";
    for (const char *c = unixPath; *c != '\0'; ++c) {
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return path;
}

std::wstring Widen(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

void RemoveTree(const std::wstring &folder)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

std::wstring FreshFolder(const std::wstring &name)
{
    const std::wstring root = WindowsPath(TEST_WORK_ROOT);
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring folder = root + L"\\" + name;
    RemoveTree(folder);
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

void WriteFileBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

void Copy(const char *from, const std::wstring &to)
{
    if (!CopyFileW(WindowsPath(from).c_str(), to.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy " << from;
    }
}

HANDLE InheritableOutput(const std::wstring &path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}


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
    std::vector<std::string> calls;
    std::istringstream log(ReadFileBytes(path));
    std::string line;
    while (std::getline(log, line)) {
        // "<enter_us> <return_us> <call>"
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) {
            ADD_FAILURE() << "malformed call log line: " << line;
            continue;
        }
        calls.push_back(line.substr(second + 1));
    }
    return calls;
}

std::string ReadFileBytes(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring DiagnosticsFilePath(const ProbeResult &result)
{
    return result.workingFolder + L"\\kvt_diagnostics_data.dat";
}

std::vector<std::string> CallsNamed(const ProbeResult &result, const std::string &name)
{
    std::vector<std::string> matching;
    for (const std::string &call : result.calls) {
        if (call.compare(0, name.size() + 1, name + " ") == 0) {
            matching.push_back(call);
        }
    }
    return matching;
}

ProbeResult RunProbe(const std::string &scenario, const std::vector<std::wstring> &arguments,
                     const ProbeOptions &options)
{
    ProbeResult result;
    const std::wstring folder = FreshFolder(CurrentTestName());
    const std::wstring work = folder + L"\\work";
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
    std::wstring path;
    switch (options.placement) {
    case SimulatorPlacement::BesideProgram:
        Copy(SIMULATOR_DLL, programFolder + L"\\ftd2xx.dll");
        break;
    case SimulatorPlacement::WithoutReadExport:
        Copy(SIMULATOR_NO_READEE_DLL, programFolder + L"\\ftd2xx.dll");
        break;
    case SimulatorPlacement::WorkingDirectoryOnly:
        Copy(SIMULATOR_DLL, work + L"\\ftd2xx.dll");
        break;
    case SimulatorPlacement::OnPathOnly:
        Copy(SIMULATOR_DLL, elsewhere + L"\\ftd2xx.dll");
        path = elsewhere;
        break;
    case SimulatorPlacement::None:
        break;
    }

    const std::wstring scenarioPath = folder + L"\\scenario.txt";
    const std::wstring logPath = folder + L"\\calls.log";
    if (scenario.empty()) {
        SetEnvironmentVariableW(L"FTSIM_SCENARIO", nullptr);
    } else {
        WriteFileBytes(scenarioPath, scenario);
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
    HANDLE out = InheritableOutput(outPath);
    HANDLE err = InheritableOutput(errPath);
    std::wstring commandLine = L"device_probe.exe";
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
        ADD_FAILURE() << "the probe did not finish";
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u) << "the probe failed";

    result.standardOutput = ReadFileBytes(outPath);
    result.finalState = ReadFileBytes(errPath);
    result.calls = ReadCallLog(logPath);
    return result;
}
