// The main window's class, registered as the entry point registers it and
// read back in this process: under Wine another process reads no background
// and no icons from a window's class. The test program carries the
// program's own resources, so its module stands for quelbrin.exe's.
#include <windows.h>

#include <gtest/gtest.h>

#include "app_state.h"
#include "main_window.h"
#include "main_window_class.h"
#include "resource_ids.h"

namespace {

// CS_HREDRAW | CS_VREDRAW: the whole window is redrawn when its width or
// height changes.
const UINT REDRAW_ON_RESIZE = 3;
// COLOR_WINDOW + 1, the platform's way of naming a system colour as a brush.
const INT_PTR WINDOW_COLOUR_BRUSH = 6;

class MainWindowClass : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(LoadStringW(instance, IDS_MAIN_CLASS, AppState.windowClassName,
                              _countof(AppState.windowClassName)),
                  0);
        RegisterMainWindowClass(instance);
        record.cbSize = sizeof record;
        ASSERT_TRUE(GetClassInfoExW(instance, AppState.windowClassName, &record))
            << "the class is not registered";
    }

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW record = {};
};

TEST_F(MainWindowClass, IsRedrawnWholeOnEveryResize)
{
    EXPECT_EQ(record.style, REDRAW_ON_RESIZE);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
}

TEST_F(MainWindowClass, FillsTheClientAreaWithTheWindowColour)
{
    EXPECT_EQ(reinterpret_cast<INT_PTR>(record.hbrBackground), WINDOW_COLOUR_BRUSH);
}

// LoadIconW hands out shared handles: the class holds these very ones when
// it took the program's own groups. (The two groups share their images, so
// Wine may give both the same handle.)
TEST_F(MainWindowClass, ShowsTheProgramsOwnIcons)
{
    const HICON large = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAIN_LARGE));
    const HICON small = LoadIconW(instance, MAKEINTRESOURCEW(IDI_MAIN_SMALL));
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(record.hIcon, large) << "not the large icon group of the program's module";
    EXPECT_EQ(record.hIconSm, small) << "not the small icon group of the program's module";
}

TEST_F(MainWindowClass, HasTheArrowCursor)
{
    EXPECT_EQ(record.hCursor, LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(MainWindowClass, GivesItsWindowsTheMenuAndTheProcedure)
{
    ASSERT_TRUE(IS_INTRESOURCE(record.lpszMenuName)) << "the menu is given by name";
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(record.lpszMenuName), ULONG_PTR{IDR_MAIN_MENU});
    EXPECT_EQ(record.lpfnWndProc, MainWndProc);
    EXPECT_EQ(record.hInstance, instance);
}

}  // namespace
