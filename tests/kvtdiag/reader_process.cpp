#include "reader_process.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_files.h"
#include "test_process.h"
#include "time_limits.h"

namespace {

READER_RUN RunReaderAt(const std::wstring &program, const std::wstring &folder,
                       const std::wstring &arguments, const std::vector<std::wstring> &environment,
                       const std::wstring &outputFile, HANDLE outputHandle)
{
    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    start.environment = environment;
    start.folder = folder;
    start.outputHandle = outputHandle;
    if (outputHandle == nullptr) {
        start.outputFile = outputFile.empty() ? folder + L".out" : outputFile;
    }
    start.errorFile = folder + L".err";
    READER_RUN run = {false, 0, {}, {}, {}};
    {
        TestProcess process(start);
        EXPECT_TRUE(process.Started()) << process.StartError();
        run.ended = process.Started() && process.WaitForExit(RUN_LIMIT_MS, &run.exitCode);
    }
    // An output of the caller's own may be a device or a pipe, never read back.
    if (outputFile.empty() && outputHandle == nullptr) {
        run.outputBytes = ReadWholeFile(start.outputFile);
        run.output = WithoutCarriageReturns(run.outputBytes);
    }
    run.errors = WithoutCarriageReturns(ReadWholeFile(start.errorFile));
    return run;
}

}  // namespace

READER_RUN RunReader(const std::wstring &folder, const std::wstring &arguments,
                     const std::wstring &outputFile, HANDLE outputHandle)
{
    return RunReaderAt(WindowsPathOf(KVTDIAG_EXE), folder, arguments, {}, outputFile,
                       outputHandle);
}

READER_RUN RunReaderBeside(const char *library, const std::wstring &folder,
                           const std::wstring &arguments,
                           const std::vector<std::wstring> &environment)
{
    const std::wstring program = folder + L"\\kvtdiag.exe";
    EXPECT_TRUE(CopyBuiltFile(KVTDIAG_EXE, program)) << "copying " KVTDIAG_EXE;
    if (library != nullptr) {
        EXPECT_TRUE(CopyBuiltFile(library, folder + L"\\ftd2xx.dll")) << "copying " << library;
    }
    return RunReaderAt(program, folder, arguments, environment, std::wstring(), nullptr);
}

bool StartsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}
