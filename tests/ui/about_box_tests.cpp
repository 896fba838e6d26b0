// The About box's dialog procedure on the program's own template, opened in
// this process with DialogBoxParamW as the main window opens it: every way
// of closing the box ends it with the result that way stands for.
#include <windows.h>

#include <gtest/gtest.h>

#include "about_box.h"
#include "case_name.h"
#include "resource_ids.h"

namespace {

enum class Closing {
    OkButton,
    EnterKey,
    EscapeKey,
    CloseButton,  // the caption's close button, as the system menu's Close
    AltF4,
};

struct ClosingCase {
    const char *name;
    Closing way;
    INT_PTR result;
};

// Ends a box that the way under test left open, so the test fails instead
// of waiting for ever.
const INT_PTR STILL_OPEN = 0x5A5A;

struct DIALOG_WATCH {
    Closing way;
    int idleCalls;
    HWND focus;  // when the box first waited for input
    int focusId;
};
DIALOG_WATCH watch;

// What a user's key press becomes: a key message to the window with the
// focus, which the dialog's loop looks at first.
void PostKey(UINT message, WPARAM key, LPARAM flags)
{
    PostMessageW(watch.focus, message, key, flags | 1);
}

void CloseTheBox(HWND dialog)
{
    switch (watch.way) {
    case Closing::OkButton:
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        return;
    case Closing::EnterKey:
        PostKey(WM_KEYDOWN, VK_RETURN, 0);
        return;
    case Closing::EscapeKey:
        PostKey(WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    case Closing::CloseButton:
        PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    case Closing::AltF4:
        PostKey(WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(KF_ALTDOWN) << 16);
        return;
    }
}

// The modal loop tells the owner each time it has nothing left to do: the
// first time, the box is open and waiting for the user; any later time, the
// way under test has been handled and the box is still there.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        const HWND dialog = reinterpret_cast<HWND>(lParam);
        if (++watch.idleCalls == 1) {
            watch.focus = GetFocus();
            watch.focusId = GetDlgCtrlID(watch.focus);
            CloseTheBox(dialog);
        } else {
            EndDialog(dialog, STILL_OPEN);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t OWNER_CLASS[] = L"AboutBoxTestOwner";

HWND CreateOwner()
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = OWNER_CLASS;
    RegisterClassExW(&windowClass);  // fails harmlessly from the second test on
    return CreateWindowExW(0, OWNER_CLASS, L"About box test", WS_OVERLAPPEDWINDOW,
                           0, 0, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class AboutBox : public testing::TestWithParam<ClosingCase> {};

TEST_P(AboutBox, EndsWithTheResultOfTheWayItIsClosed)
{
    watch = DIALOG_WATCH();
    watch.way = GetParam().way;
    const HWND owner = CreateOwner();
    ASSERT_NE(owner, nullptr);

    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT_DIALOG), owner,
                        AboutDlgProc, 0);
    DestroyWindow(owner);

    ASSERT_GE(watch.idleCalls, 1) << "the box never waited for input";
    ASSERT_NE(result, STILL_OPEN) << "the box stayed open";
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(watch.focusId, IDOK) << "the focus was not on OK";
}

const ClosingCase CLOSING_CASES[] = {
    {"OkButton", Closing::OkButton, IDOK},
    {"EnterKey", Closing::EnterKey, IDOK},
    {"EscapeKey", Closing::EscapeKey, IDCANCEL},
    {"CloseButton", Closing::CloseButton, IDCANCEL},
    {"AltF4", Closing::AltF4, IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Closing, AboutBox, testing::ValuesIn(CLOSING_CASES), CaseName());

}  // namespace
