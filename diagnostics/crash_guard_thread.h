// The crash guard's own thread, and the policy of who shows a failure: the
// top of the diagnostics layer (capture, report and presentation lie below).
// The thread is made when the guard is armed. It first starts
// the crash reporter, then sets up the symbol handler once the user-interface
// thread has shown its first window (that work stays off the path to it), then
// waits for a failure. A failing thread hands its EXCEPTION_POINTERS over and
// waits; the report is built and the error dialog shown on this thread's own
// stack, so a thread whose stack is exhausted still gets its report, and two
// failing threads never share the report or the dialog's template. It is the
// only thread that calls into dbghelp.
#pragma once

#include <windows.h>

// On the user-interface thread, before its first window: starts the thread,
// which runs prepare (the symbol handler's set-up) once a window of the calling
// thread is shown.
// False when it could not be made; failures are then shown on their own thread.
bool StartCrashGuardThread(void (*prepare)());

// Around Run, on the user-interface thread (the one that started the guard):
// while Run is active, the guard watches that thread, and a thread that ends
// with no failure handed over (the system ends a thread whose stack overflow
// left no room for any handler) is reported as a failure of its own, with its
// exit code. A normal close (Run has returned) is never reported.
void WatchUserInterfaceThread();
void UserInterfaceReturned();

// At the end of WinMain: waits until the thread's set-up is over (a bounded
// time, or, while a failure is being shown, until the guard has ended the
// process). The thread goes on serving failures until the process ends, so
// atexit handlers and static destructors are guarded too; the symbol handler
// stays set up for them.
void SettleCrashGuardThread();

// True once a failure was handed over (it is being reported, or was).
bool FailureHandedOver();

// True on a thread that shows a failure (the guard's, or its stand-in).
bool OnCrashGuardThread();
// False once the thread has ended (the process's end stops it).
bool CrashGuardThreadRunning();

// Hands the calling thread's failure to the guard and waits. Only the first
// failing thread is reported; a later one is named in that report and waits
// too. Returns only when Debug was chosen (EXCEPTION_CONTINUE_SEARCH); otherwise
// the guard ends the process with exitCode.
LONG HandFailureToGuard(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode);

// The way into the guard for a failure, from the filters and the hooks: 0
// (EXCEPTION_CONTINUE_SEARCH) when Debug was chosen; otherwise the process is
// terminated with exitCode (the exception code, for a real exception) before
// it returns. With the guard's thread running, the failure is shown there;
// the reporter gets a copy of it in any case.
LONG ShowErrorDialog(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode);
