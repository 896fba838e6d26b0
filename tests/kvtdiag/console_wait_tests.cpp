// kvtdiag in a console window of its own, as a drop on its icon or a
// double-click starts it, waits for a key; started from cmd or with its
// output redirected it never does. On a screen its table is plain text, and
// with its standard error alone redirected the refusals go there. The test
// takes the reader's console as its own to read the screen and press keys
// there.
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

    // A key pressed and let go.
    bool Type(WORD virtualKey, wchar_t character) const
    {
        return Press(virtualKey, character, true) && Press(virtualKey, character, false);
    }

    // True once the reader has taken every key event given to it.
    bool InputTaken() const
    {
        DWORD pending = 0;
        return GetNumberOfConsoleInputEvents(input, &pending) != 0 && pending == 0;
    }

    // Whether the reader still waits once it has read everything given to
    // it so far: a focus event, which is no key, goes last, and a reader
    // that has stopped reading never takes it.
    bool StillWaitsAfterTheInput(const TestProcess &reader) const
    {
        INPUT_RECORD record{};
        record.EventType = FOCUS_EVENT;
        record.Event.FocusEvent.bSetFocus = TRUE;
        DWORD written = 0;
        return WriteConsoleInputW(input, &record, 1, &written) != 0 && written == 1 &&
               WaitUntil([&] { return InputTaken() || !reader.IsRunning(); }) &&
               reader.IsRunning();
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

// kvtdiag in a new console, as Explorer starts it.
ProcessStart InItsOwnConsole(const std::wstring &arguments, const std::wstring &folder)
{
    ProcessStart start;
    start.program = WindowsPathOf(KVTDIAG_EXE);
    start.arguments = arguments;
    start.folder = folder;
    start.newConsole = true;
    return start;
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

// Copies of the card for kvtdiag to report on after the pipe, so that it
// is still at its reports when the test has stopped it.
const int CARDS_AFTER_THE_PIPE = 3;
const wchar_t LAST_FILE[] = L"the-last-file.dat";  // missing: a refusal

std::wstring FolderWithCards()
{
    const std::wstring folder = FolderWithACard();
    const std::string bytes = FileBytes(RecoveredCardWords(), 129);
    for (int i = 0; i < CARDS_AFTER_THE_PIPE; ++i) {
        EXPECT_TRUE(WriteWholeFile(folder + L"\\copy-" + std::to_wstring(i) + L".dat", bytes));
    }
    return folder;
}

// Holds a running process's main thread still while it lasts.
class StoppedThread {
public:
    explicit StoppedThread(DWORD threadId)
        : thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId)),
          stopped(thread != nullptr && SuspendThread(thread) != static_cast<DWORD>(-1))
    {
    }
    ~StoppedThread()
    {
        if (stopped) {
            ResumeThread(thread);
        }
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    StoppedThread(const StoppedThread &) = delete;
    StoppedThread &operator=(const StoppedThread &) = delete;

    bool Stopped() const { return stopped; }

private:
    HANDLE thread;
    bool stopped;
};

// A modifier on its way to another key or window: Alt+Tab, Ctrl+C, the
// Start menu.
const WORD MODIFIER_KEYS[] = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN};

TEST(ConsoleWait, InAConsoleOfItsOwnWaitsForAKeyThatIsNoModifier)
{
    const PipeAmongTheFiles pipe;
    ASSERT_TRUE(pipe.Listening()) << LastErrorText("making the pipe");
    TestProcess reader(InItsOwnConsole(L"card.dat " + pipe.Name() + L" copy-*.dat " + LAST_FILE,
                                       FolderWithCards()));
    ASSERT_TRUE(reader.Started()) << reader.StartError();
    ASSERT_TRUE(pipe.WaitUntilOpened()) << "kvtdiag never came to the pipe";
    {
        // A key typed while the reports scroll past, before the prompt.
        const StoppedThread stopped(reader.ThreadId());
        ASSERT_TRUE(stopped.Stopped()) << LastErrorText("stopping kvtdiag");
        const SharedConsole console(reader.Id());
        ASSERT_TRUE(console.Ready()) << LastErrorText("sharing the reader's console");
        ASSERT_FALSE(console.Shows(LAST_FILE))
            << "kvtdiag had reached its last file before it was stopped: "
               "give it more files after the pipe";
        ASSERT_TRUE(console.Type('Q', L'q'));
    }
    const SharedConsole console(reader.Id());
    ASSERT_TRUE(console.Ready()) << LastErrorText("sharing the reader's console");

    // The rest of kvtdiag's run, its reports through the console: on a
    // machine whose wineserver is busy with other tests' files, longer than
    // a step.
    ASSERT_TRUE(WaitUntil([&] { return console.Shows(PROMPT); }, RUN_LIMIT_MS))
        << Narrow(console.Text());
    EXPECT_TRUE(console.Shows(L"Verdict: as the recovery image")) << Narrow(console.Text());
    ASSERT_TRUE(console.StillWaitsAfterTheInput(reader))
        << "a key typed before the prompt closed the window";
    // A key let go, and each modifier pressed and let go, leave it waiting.
    ASSERT_TRUE(console.Press('X', L'x', false));
    ASSERT_TRUE(console.StillWaitsAfterTheInput(reader)) << "a key let go closed the window";
    for (const WORD key : MODIFIER_KEYS) {
        ASSERT_TRUE(console.Type(key, L'\0'));
        ASSERT_TRUE(console.StillWaitsAfterTheInput(reader))
            << "the modifier with virtual key 0x" << std::hex << key << " closed the window";
    }

    ASSERT_TRUE(console.Press('X', L'x', true));
    DWORD exitCode = 0;
    ASSERT_TRUE(reader.WaitForExit(STEP_LIMIT_MS, &exitCode));
    EXPECT_EQ(exitCode, EXIT_SOME_NOT_READ);  // the pipe is no diagnostics file
}

// On the screen the table is text: no byte-order mark, which a console
// would show as three stray characters before the header.
TEST(ConsoleWait, CsvTableOnTheScreenStartsWithItsHeader)
{
    const PipeAmongTheFiles pipe;
    ASSERT_TRUE(pipe.Listening()) << LastErrorText("making the pipe");
    TestProcess reader(InItsOwnConsole(L"/csv card.dat " + pipe.Name(), FolderWithACard()));
    ASSERT_TRUE(reader.Started()) << reader.StartError();
    ASSERT_TRUE(pipe.WaitUntilOpened()) << "kvtdiag never came to the pipe";
    const SharedConsole console(reader.Id());
    ASSERT_TRUE(console.Ready()) << LastErrorText("sharing the reader's console");

    ASSERT_TRUE(WaitUntil([&] { return console.Shows(PROMPT); })) << Narrow(console.Text());
    const std::wstring screen = console.Text();
    EXPECT_EQ(Narrow(screen.substr(0, 11)), "File,Words,") << Narrow(screen);
    EXPECT_NE(screen.find(L"card.dat,129,valid,"), std::wstring::npos) << Narrow(screen);

    ASSERT_TRUE(console.Type('X', L'x'));
    DWORD exitCode = 0;
    ASSERT_TRUE(reader.WaitForExit(STEP_LIMIT_MS, &exitCode));
    EXPECT_EQ(exitCode, EXIT_SOME_NOT_READ);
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

// `kvtdiag *.dat 2>errors.txt` in cmd: the reports on the screen, the
// refusals in the file.
TEST(ConsoleWait, RefusalsReachARedirectedStandardErrorBesideTheScreen)
{
    ProcessStart start;
    start.program = SystemProgram(L"cmd.exe");
    start.arguments =
        L"/c \"\"" + WindowsPathOf(KVTDIAG_EXE) + L"\" card.dat missing.dat 2>errors.txt\"";
    start.folder = FolderWithACard();
    start.newConsole = true;
    TestProcess cmd(start);
    ASSERT_TRUE(cmd.Started()) << cmd.StartError();
    DWORD exitCode = 0;
    ASSERT_TRUE(cmd.WaitForExit(RUN_LIMIT_MS, &exitCode));
    EXPECT_EQ(exitCode, EXIT_SOME_NOT_READ);
    EXPECT_TRUE(StartsWith(ReadWholeFile(start.folder + L"\\errors.txt"), "kvtdiag: missing.dat: "))
        << ReadWholeFile(start.folder + L"\\errors.txt");
}

TEST(ConsoleWait, NeverWaitsWithItsOutputRedirected)
{
    ProcessStart start = InItsOwnConsole(L"card.dat", FolderWithACard());
    start.outputFile = start.folder + L".out";
    TestProcess reader(start);
    ASSERT_TRUE(reader.Started()) << reader.StartError();
    DWORD exitCode = 0;
    ASSERT_TRUE(reader.WaitForExit(RUN_LIMIT_MS, &exitCode)) << "kvtdiag waits, redirected";
    EXPECT_EQ(exitCode, EXIT_ALL_READ);
    EXPECT_TRUE(StartsWith(ReadWholeFile(start.outputFile), "card.dat\r\n"));
}

}  // namespace
