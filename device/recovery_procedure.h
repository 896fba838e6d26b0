// What "Start Recovery" does: dump and reprogram every card whose
// description equals the chosen text.
#pragma once

#include <windows.h>

const int SELECTION_TEXT_CAPACITY = 47;  // UTF-16 units, terminator included

void RecoverDevicesByDescription(const wchar_t *selectionText, HWND ownerWindow);
