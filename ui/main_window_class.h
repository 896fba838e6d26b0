// The main window's class: its procedure, icons, cursor, background and
// menu, registered once by the entry point before the window is made.
#pragma once

#include <windows.h>

// Registers the class named AppState.windowClassName, with the icons and
// the menu of `instance`'s own resources. The result is not examined: a
// class that is missing shows when the main window cannot be made.
void RegisterMainWindowClass(HINSTANCE instance);
