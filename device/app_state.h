// The program's one process-wide state, shared by the device code and the
// user interface on the single user-interface thread.
#pragma once

#include <windows.h>

#include "device_library.h"

const int APP_TEXT_CAPACITY = 100;  // UTF-16 units, terminator included

struct APP_STATE {
    DWORD deviceCount;                   // as the library reported it
    FT_DEVICE_LIST_INFO_NODE *deviceList;  // at least deviceCount filled records
    FT_HANDLE deviceHandle;              // the device opened last for recovery
    FT_STATUS lastStatus;                // of the last library call or dump
    HINSTANCE appInstance;
    wchar_t titleText[APP_TEXT_CAPACITY];
    wchar_t windowClassName[APP_TEXT_CAPACITY];
    // The number of the kept diagnostics file taken last in this press, once
    // the folder has been searched for the highest.
    DWORD lastKeptNumber;
    bool keptNumberKnown;
};

extern APP_STATE AppState;
