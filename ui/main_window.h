// The main window: its four controls, the device list in the combo box, and
// the commands of the button and the menu.
#pragma once

#include <windows.h>

// Creates the main window, runs the start-up enumeration, fills the controls
// and shows the window. False when the window cannot be created.
bool InitMainWindow(HINSTANCE instance, int showCommand);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
