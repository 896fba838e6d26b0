// kvtdiag in a console window of its own, as a drop on its icon or a
// double-click starts it, waits for a key; started from cmd or with its
// output redirected it never does. The test takes the reader's console as
// its own to read the screen and press keys there.
#include <gtest/gtest.h>

#include <string>

#include "crafted_dump.h"
#include "reader_process.h"
#include "test_files.h"
#include "test_folder.h"
#include "test_process.h"
#include "test_text.h"
#include "time_limits.h"

namespace {

const wchar_t PROMPT[] = L"Press any key to close this window.";

// The console of another process, shared by this one while it lasts.
class SharedConsole {
public:
    explicit SharedConsole(DWORD processId)
    {
        FreeConsole();
        attached = WaitUntil([&] { return AttachConsole(processId) != 0; });
        if (attached) {
            screen = Open(L"CONOUT$");
            input = Open(L"CONIN$");
        }
    }
    ~SharedConsole()
    {
        CloseHandle(screen);
        CloseHandle(input);
        FreeConsole();
    }
    SharedConsole(const SharedConsole &) = delete;
    SharedConsole &operator=(const SharedConsole &) = delete;

    bool Ready() const
    {
        return attached && screen != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE;
    }

    // Everything on the screen buffer, its lines run together.
    std::wstring Text() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(screen, &info)) {
            return std::wstring();
        }
        std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, &text[0], static_cast<DWORD>(text.size()), {0, 0},
                                    &read);
        text.resize(read);
        return text;
    }

    bool Shows(const std::wstring &part) const { return Text().find(part) != std::wstring::npos; }

    bool Press(WORD virtualKey, wchar_t character, bool down) const
    {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
        record.Event.KeyEvent.uChar.UnicodeChar = character;
        DWORD written = 0;
        return WriteConsoleInputW(input, &record, 1, &written) != 0 && written == 1;
    }

    // True once the reader has taken every key event given to it.
    bool InputTaken() const
    {
        DWORD pending = 0;
        return GetNumberOfConsoleInputEvents(input, &pending) != 0 && pending == 0;
    }

private:
    static HANDLE Open(const wchar_t *name)
    {
        return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }

    bool attached = false;
    HANDLE screen = INVALID_HANDLE_VALUE;
    HANDLE input = INVALID_HANDLE_VALUE;
};

std::wstring FolderWithACard()
{
    const std::wstring folder = FreshTestFolder(TEST_WORK_ROOT);
    EXPECT_TRUE(WriteWholeFile(folder + L"\\card.dat", FileBytes(RecoveredCardWords(), 129)));
    return folder;
}

// kvtdiag asks at its start whether it is alone in its console, and this
// test must not yet have joined it then. A named pipe among the files tells
// it when that is past: kvtdiag opens each file in turn and refuses this
// one, which is no file on a disk.
class PipeAmongTheFiles {
public:
    PipeAmongTheFiles()
        : name(L"\\\\.\\pipe\\kvtdiag-test-" + std::to_wstring(GetCurrentProcessId())),
          pipe(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr)),
          connected(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        overlapped.hEvent = connected;
        if (pipe != INVALID_HANDLE_VALUE && !ConnectNamedPipe(pipe, &overlapped)) {
            listening = GetLastError() == ERROR_IO_PENDING;
        }
    }
    ~PipeAmongTheFiles()
    {
        CloseHandle(pipe);
        CloseHandle(connected);
    }
    PipeAmongTheFiles(const PipeAmongTheFiles &) = delete;
    PipeAmongTheFiles &operator=(const PipeAmongTheFiles &) = delete;

    const std::wstring &Name() const { return name; }
    bool Listening() const { return listening; }
    bool WaitUntilOpened() const { return WaitForSingleObject(connected, STEP_LIMIT_MS) == 0; }

private:
    std::wstring name;
    HANDLE pipe;
    HANDLE connected;
    OVERLAPPED overlapped{};
    bool listening = false;
};

TEST(ConsoleWait, InAConsoleOfItsOwnWaitsForAKeyThatIsNoModifier)
{
    const PipeAmongTheFiles pipe;
    ASSERT_TRUE(pipe.Listening()) << LastErrorText("making the pipe");
    ProcessStart start;
    start.program = WindowsPathOf(KVTDIAG_EXE);
    start.arguments = L"card.dat " + pipe.Name();
    start.folder = FolderWithACard();
    start.newConsole = true;
    TestProcess reader(start);
    ASSERT_TRUE(reader.Started()) << reader.StartError();
    ASSERT_TRUE(pipe.WaitUntilOpened()) << "kvtdiag never came to the pipe";
    const SharedConsole console(reader.Id());
    ASSERT_TRUE(console.Ready()) << LastErrorText("sharing the reader's console");

    ASSERT_TRUE(WaitUntil([&] { return console.Shows(PROMPT); })) << Narrow(console.Text());
    EXPECT_TRUE(console.Shows(L"Verdict: as the recovery image")) << Narrow(console.Text());
    // A key let go, and Shift alone, leave it waiting.
    ASSERT_TRUE(console.Press('X', L'x', false));
    ASSERT_TRUE(console.Press(VK_SHIFT, L'\0', true));
    ASSERT_TRUE(console.Press(VK_SHIFT, L'\0', false));
    ASSERT_TRUE(WaitUntil([&] { return console.InputTaken() || !reader.IsRunning(); }));
    ASSERT_TRUE(reader.IsRunning()) << "a key let go, or Shift alone, closed the window";

    ASSERT_TRUE(console.Press('X', L'x', true));
    DWORD exitCode = 0;
    ASSERT_TRUE(reader.WaitForExit(STEP_LIMIT_MS, &exitCode));
    EXPECT_EQ(exitCode, EXIT_SOME_NOT_READ);  // the pipe is no diagnostics file
}

std::wstring SystemProgram(const wchar_t *name)
{
    wchar_t folder[MAX_PATH] = L"";
    GetSystemDirectoryW(folder, _countof(folder));
    return std::wstring(folder) + L"\\" + name;
}

// Each in a new console, so that a wait would have a console to wait in.
TEST(ConsoleWait, NeverWaitsInCmdsConsole)
{
    ProcessStart start;
    start.program = SystemProgram(L"cmd.exe");
    start.arguments = L"/c \"\"" + WindowsPathOf(KVTDIAG_EXE) + L"\" card.dat missing.dat\"";
    start.folder = FolderWithACard();
    start.newConsole = true;
    TestProcess cmd(start);
    ASSERT_TRUE(cmd.Started()) << cmd.StartError();
    DWORD exitCode = 0;
    ASSERT_TRUE(cmd.WaitForExit(RUN_LIMIT_MS, &exitCode)) << "kvtdiag waits under cmd";
    EXPECT_EQ(exitCode, EXIT_SOME_NOT_READ);
}

TEST(ConsoleWait, NeverWaitsWithItsOutputRedirected)
{
    ProcessStart start;
    start.program = WindowsPathOf(KVTDIAG_EXE);
    start.arguments = L"card.dat";
    start.folder = FolderWithACard();
    start.outputFile = start.folder + L".out";
    start.newConsole = true;
    TestProcess reader(start);
    ASSERT_TRUE(reader.Started()) << reader.StartError();
    DWORD exitCode = 0;
    ASSERT_TRUE(reader.WaitForExit(RUN_LIMIT_MS, &exitCode)) << "kvtdiag waits, redirected";
    EXPECT_EQ(exitCode, EXIT_ALL_READ);
    EXPECT_TRUE(StartsWith(ReadWholeFile(start.outputFile), "card.dat\r\n"));
}

}  // namespace
