// Dropped on kvtdiag's icon or double-clicked in Explorer, kvtdiag gets a
// console window of its own, which closes the moment it ends. There, and
// only there, it asks for a key first. Started from cmd or a batch file it
// shares their console; with its output redirected or no console input it
// never waits, so that no script can hang on it.
#pragma once

// Asked at the start, before anything else can have joined the console.
bool InAConsoleOfItsOwn();
// Prompts and returns on the first key pressed that is no modifier alone.
void WaitForAKeyToClose();
