// A test's way into the program's calls of the system: the slot of the
// program's import table through which it calls one of kernel32.dll's
// functions, pointed at a stand-in. The simulator's seams use it, and so do
// tests that run the product's code in their own process.
#pragma once

// Points the main program's import of kernel32.dll's `function` at
// `replacement`; returns what it pointed at, the real function, or null
// when the program imports no such function.
void *ReplaceKernelImport(const char *function, void *replacement);
