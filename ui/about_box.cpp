#include "about_box.h"

namespace {

// The dialog manager then puts the focus on the first tab stop, OK.
INT_PTR OnInitDialog()
{
    return TRUE;
}

// OK and Enter give IDOK; Escape, the close button and Alt+F4 give IDCANCEL.
INT_PTR OnCommand(HWND dialog, WPARAM wParam)
{
    const WORD command = LOWORD(wParam);
    if (command == IDOK || command == IDCANCEL) {
        EndDialog(dialog, command);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return OnCommand(dialog, wParam);
    default:
        return FALSE;  // the dialog manager's default processing
    }
}
