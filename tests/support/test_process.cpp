#include "test_process.h"

#include <cwchar>
#include <cwctype>

#include "test_files.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

// The name of a NAME=value entry, in capitals: Windows' names ignore case.
std::wstring NameOf(const wchar_t *entry)
{
    std::wstring name;
    // A leading '=' belongs to the name (the drives' "=C:=C:\..." entries).
    for (const wchar_t *c = entry; *c != L'\0' && (*c != L'=' || c == entry); ++c) {
        name += static_cast<wchar_t>(std::towupper(*c));
    }
    return name;
}

// This process's environment without its simulator settings and without
// what `entries` sets anew, then `entries`: the block CreateProcessW takes.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring> &entries)
{
    std::vector<std::wstring> replaced;
    for (const std::wstring &entry : entries) {
        replaced.push_back(NameOf(entry.c_str()));
    }
    std::vector<wchar_t> block;
    wchar_t *inherited = GetEnvironmentStringsW();
    for (const wchar_t *entry = inherited; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        const std::wstring name = NameOf(entry);
        bool keep = name.compare(0, 6, L"FTSIM_") != 0;
        for (const std::wstring &other : replaced) {
            keep = keep && name != other;
        }
        if (keep) {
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

}  // namespace

TestProcess::TestProcess(const ProcessStart &start)
{
    std::vector<wchar_t> environment = EnvironmentWith(start.environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE errors = INVALID_HANDLE_VALUE;
    if (!start.outputFile.empty()) {
        output = InheritableOutputFile(start.outputFile);
        errors = start.errorFile.empty() ? output : InheritableOutputFile(start.errorFile);
        if (output == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE) {
            startError = LastErrorText("creating the output files");
            CloseFile(output);
            if (errors != output) {
                CloseFile(errors);
            }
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
    std::wstring commandLine = L"\"" + start.program + L"\"";
    if (!start.arguments.empty()) {
        commandLine += L" " + start.arguments;
    }

    // Suspended until it is in the job, so that not even its start-up can
    // outlive this process.
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessW(
        start.program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, environment.data(),
        start.folder.empty() ? nullptr : start.folder.c_str(), &startup, &started);
    if (!created) {
        startError = LastErrorText("starting the program");
    }
    CloseFile(output);
    if (errors != output) {
        CloseFile(errors);
    }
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
