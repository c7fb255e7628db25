// Process-wide state of the crash guard, filled by the process entry before the
// user interface starts and only read afterwards.
#pragma once

#include <windows.h>

struct CrashGuardStateRecord {
    HANDLE ProcessHandle;     // GetCurrentProcess's pseudo handle
    HINSTANCE InstanceHandle; // the executable's instance handle
    bool SymbolsReady;        // the symbol handler is set up
};

extern CrashGuardStateRecord CrashGuardState;

// Asked once per process; later calls return the first answer. A system on which
// "IsDebuggerPresent" cannot be found counts as one with a debugger attached.
bool IsDebuggerAttached();
