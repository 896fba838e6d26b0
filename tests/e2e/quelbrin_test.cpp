#include "quelbrin_test.h"

#include <iostream>

void QuelbrinTest::TearDown()
{
    if (run && HasFailure()) {
        run->KeepFolder();
        std::cout << "The program's working folder is kept: " << Narrow(run->Folder()) << '\n';
    }
    run.reset();  // ends the program if the test left it running
}

void QuelbrinTest::Start(const StartOptions &options)
{
    run = std::make_unique<ProgramRun>(options);
    ASSERT_TRUE(run->Started()) << run->SetupError();
    mainWindow = WaitForMainWindow(*run);
    ASSERT_NE(mainWindow, nullptr) << "the main window did not appear"
                                   << (run->IsRunning() ? "" : "; the program ended");
}

void QuelbrinTest::StartWith(const SimulatedLibrary &library)
{
    StartOptions options;
    options.library = library;
    Start(options);
}

void QuelbrinTest::ReadyForKeys()
{
    ASSERT_TRUE(BringToForeground(mainWindow)) << "the main window cannot be brought to the front";
    ASSERT_EVENTUALLY(FocusOfThread(run->ThreadId()) == mainWindow,
                      "the main window does not hold the keyboard focus");
}

void QuelbrinTest::PressStartRecovery()
{
    const HWND button = Control(START_RECOVERY_ID);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(BringToForeground(mainWindow)) << "the main window cannot be brought to the front";
    ASSERT_TRUE(PostMessageW(button, BM_CLICK, 0, 0));
}

void QuelbrinTest::PostCommand(WORD command)
{
    ASSERT_TRUE(PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0));
}

void QuelbrinTest::CheckAndCloseStatusBox(HWND box)
{
    EXPECT_EQ(WindowText(box), STATUS_CAPTION);
    EXPECT_EQ(GetWindow(box, GW_OWNER), mainWindow) << "the box is not owned by the main window";
    EXPECT_EVENTUALLY(!IsWindowEnabled(mainWindow), "the main window takes input beside the box");
    EXPECT_TRUE(IsWindow(box)) << "the box closed by itself";

    // The text, exactly, in the one text label; any other label is the icon
    // place, which must show nothing.
    std::vector<std::wstring> texts;
    for (HWND label : VisibleChildrenOfClass(box, L"Static")) {
        if ((StyleOf(label) & SS_TYPEMASK) == SS_ICON) {
            EXPECT_EQ(Ask(label, STM_GETICON, 0, 0), 0) << "the success box shows an icon";
        } else {
            texts.push_back(WindowText(label));
        }
    }
    ASSERT_EQ(texts.size(), 1U) << "expected one text in the box";
    EXPECT_EQ(texts.front(), SUCCESS_TEXT);

    const std::vector<HWND> buttons = VisibleChildrenOfClass(box, L"Button");
    ASSERT_EQ(buttons.size(), 1U) << "expected the OK button alone";
    EXPECT_EQ(WindowText(buttons.front()), L"OK");
    EXPECT_EQ(GetDlgCtrlID(buttons.front()), IDOK);

    ASSERT_TRUE(PostMessageW(buttons.front(), BM_CLICK, 0, 0));
    ASSERT_TRUE(WaitForWindowGone(box)) << "the success box stayed after OK";
}

HWND QuelbrinTest::OpenAboutBoxAsMarker()
{
    PostCommand(ABOUT_COMMAND);
    return WaitForDialog(*run, ABOUT_CAPTION);
}

void QuelbrinTest::CloseAboutBox(HWND about)
{
    const HWND ok = GetDlgItem(about, IDOK);
    EXPECT_NE(ok, nullptr);
    PostMessageW(ok, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitForWindowGone(about)) << "the About box stayed after OK";
}

void QuelbrinTest::Leave()
{
    PostCommand(EXIT_COMMAND);
    ExpectCleanExit();
}

void QuelbrinTest::ExpectCleanExit()
{
    DWORD exitCode = 0xFFFFFFFF;
    ASSERT_TRUE(run->WaitForExit(&exitCode)) << "the program did not end";
    EXPECT_EQ(exitCode, 0U);
}
