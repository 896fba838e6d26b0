// Real key presses through SendInput: they go to the foreground window's
// thread like a user's typing, with the true state of Alt and Shift, which
// character accelerators need.
#pragma once

#include <windows.h>

#include <vector>

// Presses the modifiers in order, then taps `key`, then lets the modifiers
// go in reverse order. True when the system took every event.
bool PressChord(const std::vector<WORD> &modifiers, WORD key);

bool TapKey(WORD key);
