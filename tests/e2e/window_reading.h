// Looking at another process's windows from the outside, the way Windows
// lets a test see them: window manager data directly, texts and control
// contents through messages.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "time_limits.h"

// Sends a message and waits for the answer (bounded, so that a hung or busy
// program fails the test instead of blocking it). `answered` tells whether an
// answer came.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool *answered = nullptr);

// A message round trip: true once the window's thread has taken a sent
// message, i.e. it is waiting for messages again.
bool RoundTrip(HWND window);

std::wstring WindowText(HWND window);  // WM_GETTEXT
std::wstring ClassNameOf(HWND window);
bool HasClass(HWND window, const wchar_t *className);  // case-insensitive
DWORD StyleOf(HWND window);
DWORD ExtendedStyleOf(HWND window);

// Visible top-level windows of the process with the given class.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t *className);
// Every dialog box of the process with this caption.
std::vector<HWND> DialogsCaptioned(DWORD processId, const wchar_t *caption);

// Waits for the program's main window (class QUELBRIN) to be shown; null
// when it does not appear, e.g. because the program ended.
HWND WaitForMainWindow(const ProgramRun &run);
// Waits for a dialog with this caption other than `other`; null if none.
HWND WaitForDialog(const ProgramRun &run, const wchar_t *caption, HWND other = nullptr);
// Waits until the window is gone.
bool WaitForWindowGone(HWND window);

// Direct children in Z order, top first: for child windows that is the order
// in which they were created.
std::vector<HWND> ChildWindows(HWND parent);
std::vector<HWND> VisibleChildrenOfClass(HWND parent, const wchar_t *className);

// A window's rectangle in the client coordinates of `reference`.
RECT RectInClientOf(HWND window, HWND reference);
POINT ClientOriginOnScreen(HWND window);

// The window with the keyboard focus in another thread.
HWND FocusOfThread(DWORD threadId);

// Makes the window the foreground window, as a click on it would; true when
// it then is.
bool BringToForeground(HWND window);

// The combo box's list, in list order, and its selected index (CB_ERR none).
std::vector<std::wstring> ComboEntries(HWND combo);
LRESULT ComboSelection(HWND combo);
HWND ComboEdit(HWND combo);

// Printable form of a rectangle for failure messages: {x, y, width, height}.
std::string RectText(const RECT &rect);
