// Private messages that the fault-injection driver posts to crash_target.exe's
// dialog, and what the target writes to standard output in answer.
#pragma once

#include <windows.h>

// Writes through a null pointer inside the target's own code.
constexpr UINT CrashTargetWriteNull = WM_APP + 1;
// Calls SetUnhandledExceptionFilter twice and prints what each call returned:
// "filter change returned XXXXXXXX XXXXXXXX\n".
constexpr UINT CrashTargetChangeFilter = WM_APP + 2;
// Prints "file dialog opening\n", runs the common open-file dialog modally (the
// driver cancels it), then prints "file dialog closed\n".
constexpr UINT CrashTargetOpenFileDialog = WM_APP + 3;

// Reports a failed run-time check through the installed report function, as the
// run-time library would: number 3, type 1, no file and no module.
constexpr UINT CrashTargetRuntimeCheck = WM_APP + 4;

// Calls through a null function pointer (line CrashTargetNullCallLine).
constexpr UINT CrashTargetCallNull = WM_APP + 5;
// Ends a function with a call that never returns and faults (line CrashTargetNoReturnCallLine).
constexpr UINT CrashTargetNoReturnCall = WM_APP + 6;
// Recurses without end on the user-interface thread, or on a new thread.
constexpr UINT CrashTargetRecurse = WM_APP + 7;
constexpr UINT CrashTargetRecurseOnThread = WM_APP + 8;
// Recurses wParam levels deep (RecurseThenFail), then writes through null.
constexpr UINT CrashTargetDeepStack = WM_APP + 9;
// Writes through null below a frame whose saved frame pointer points at itself.
constexpr UINT CrashTargetLoopingFrames = WM_APP + 10;
// Makes the executable's header page unreadable, then writes through null.
constexpr UINT CrashTargetUnreadableHeaders = WM_APP + 11;
// Throws std::runtime_error("stand-in failure") out of the dialog procedure.
constexpr UINT CrashTargetThrow = WM_APP + 12;
// Calls abort().
constexpr UINT CrashTargetAbort = WM_APP + 13;

// Calls a pure virtual function (from a base class's constructor).
constexpr UINT CrashTargetPureVirtual = WM_APP + 14;

// Makes a child window of the window layer's own (CWindowImpl) that writes
// through null when it paints.
constexpr UINT CrashTargetPaintFault = WM_APP + 15;

// Writes through null while another thread holds the process heap's lock.
constexpr UINT CrashTargetFaultWhileHeapLocked = WM_APP + 16;
// Frees a block of the process heap, writes over it, then allocates again.
constexpr UINT CrashTargetCorruptHeap = WM_APP + 17;
// Writes through null while holding the loader lock.
constexpr UINT CrashTargetFaultHoldingLoaderLock = WM_APP + 18;

// Starts a thread whose start runs the target's TLS callback, which writes
// through null (FailInTlsCallback), inside the loader's handler.
constexpr UINT CrashTargetTlsCallbackFault = WM_APP + 19;
// Loads faulting_dllmain.dll, whose DllMain writes through null.
constexpr UINT CrashTargetDllMainFault = WM_APP + 20;

constexpr int CrashTargetNullCallLine = 44;
constexpr int CrashTargetNoReturnCallLine = 59;

// On the command line: write through null as soon as the window is up.
constexpr char CrashTargetFailAtStart[] = "--fail-at-start";

// On the command line: write through null while another thread holds the
// process heap's lock, in WM_INITDIALOG, before the window is shown and before
// the guard has set up its symbol handler, once the crash reporter runs.
constexpr char CrashTargetFailHeapLockedAtStart[] = "--fail-heap-locked-at-start";

// On the command line: write through null in an atexit handler, or in the
// destructor of a static object, once the window has closed and Run returned.
constexpr char CrashTargetFailInAtExit[] = "--fail-in-atexit";
constexpr char CrashTargetFailInStaticDestructor[] = "--fail-in-static-destructor";

constexpr char CrashTargetCaption[] = "Crash target";
