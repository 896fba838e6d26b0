#include "test_process.h"

#include <cwchar>

#include "test_files.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

// Whether an inherited NAME=value entry gives a variable that `entries` set
// anew, or a simulator setting of this process. Names ignore case.
bool Replaced(const wchar_t *inherited, const std::vector<std::wstring> &entries)
{
    bool replaced = _wcsnicmp(inherited, L"FTSIM_", 6) == 0;
    for (const std::wstring &entry : entries) {
        const std::size_t equals = entry.find(L'=', 1);
        replaced = replaced || (equals != std::wstring::npos &&
                                _wcsnicmp(inherited, entry.c_str(), equals + 1) == 0);
    }
    return replaced;
}

// This process's environment without what `entries` replace, then
// `entries`: the block CreateProcessW takes.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring> &entries)
{
    std::vector<wchar_t> block;
    wchar_t *inherited = GetEnvironmentStringsW();
    for (const wchar_t *entry = inherited; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        if (!Replaced(entry, entries)) {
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

// A job that ends its processes when this process ends, whichever way.
HANDLE JobEndingWithThisProcess()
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

void CloseFile(HANDLE file)
{
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
}

// The standard handles this process opened for the child, not the caller's.
void CloseOwnFiles(const ProcessStart &start, HANDLE output, HANDLE errors)
{
    if (output != start.outputHandle) {
        CloseFile(output);
    }
    if (errors != output) {
        CloseFile(errors);
    }
}

}  // namespace

TestProcess::TestProcess(const ProcessStart &start)
{
    std::vector<wchar_t> environment = EnvironmentWith(start.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE errors = INVALID_HANDLE_VALUE;
    if (!start.outputFile.empty() || start.outputHandle != nullptr) {
        output = start.outputHandle != nullptr ? start.outputHandle
                                               : InheritableOutputFile(start.outputFile);
        errors = start.errorFile.empty() ? output : InheritableOutputFile(start.errorFile);
        if (output == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE) {
            startError = LastErrorText("creating the output files");
            CloseOwnFiles(start, output, errors);
            return;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = output;
        startup.hStdError = errors;
    }
    std::vector<wchar_t> desktop;
    if (start.desktop != nullptr) {
        desktop.assign(start.desktop, start.desktop + std::wcslen(start.desktop) + 1);
        startup.lpDesktop = desktop.data();
    }
    if (start.giveShowCommand) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = start.showCommand;
    }
    if (start.givePosition) {
        startup.dwFlags |= STARTF_USEPOSITION;
        startup.dwX = static_cast<DWORD>(start.position.x);
        startup.dwY = static_cast<DWORD>(start.position.y);
    }
    std::wstring commandLine = L"\"" + start.program + L"\"";
    if (!start.arguments.empty()) {
        commandLine += L" " + start.arguments;
    }

    // Suspended until it is in the job, so that not even its start-up can
    // outlive this process.
    PROCESS_INFORMATION started{};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                        (start.newConsole ? CREATE_NEW_CONSOLE : 0);
    const BOOL created = CreateProcessW(start.program.c_str(), &commandLine[0], nullptr, nullptr,
                                        TRUE, flags, environment.data(),
                                        start.folder.empty() ? nullptr : start.folder.c_str(),
                                        &startup, &started);
    if (!created) {
        startError = LastErrorText("starting the program");
    }
    CloseOwnFiles(start, output, errors);
    if (created) {
        const HANDLE job = JobEndingWithThisProcess();
        if (job != nullptr) {
            AssignProcessToJobObject(job, started.hProcess);
        }
        ResumeThread(started.hThread);
        CloseHandle(started.hThread);
        process = started.hProcess;
        processId = started.dwProcessId;
        threadId = started.dwThreadId;
    }
}

TestProcess::~TestProcess()
{
    if (process != nullptr) {
        End();
        CloseHandle(process);
    }
}

bool TestProcess::IsRunning() const
{
    return process != nullptr && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

bool TestProcess::WaitForExit(DWORD limit, DWORD *exitCode) const
{
    return process != nullptr && WaitForSingleObject(process, limit) == WAIT_OBJECT_0 &&
           GetExitCodeProcess(process, exitCode) != 0;
}

void TestProcess::End()
{
    if (IsRunning()) {
        TerminateProcess(process, 0xDEAD);
        WaitForSingleObject(process, STEP_LIMIT_MS);
    }
}
