// Process-wide state of the crash guard, filled by the process entry before the
// user interface starts and only read afterwards.
#pragma once

#include <windows.h>

#include <atomic>

struct CrashGuardStateRecord {
    HANDLE ProcessHandle;     // GetCurrentProcess's pseudo handle
    HINSTANCE InstanceHandle; // the executable's instance handle
    // Set by the thread that sets up the symbol handler, read by the one that
    // reports a failure.
    std::atomic<bool> SymbolsReady;  // the symbol handler is set up
    // Why the symbol handler could not be set up; null while it was not tried.
    std::atomic<const char*> SymbolsProblem;
};

extern CrashGuardStateRecord CrashGuardState;

// Asked once per process; later calls return the first answer. A system on which
// "IsDebuggerPresent" cannot be found counts as one with a debugger attached.
bool IsDebuggerAttached();
