// Private messages that the fault-injection driver posts to crash_target.exe's
// dialog, and what the target writes to standard output in answer.
#pragma once

#include <windows.h>

// Writes through a null pointer inside the target's own code.
constexpr UINT CrashTargetWriteNull = WM_APP + 1;
// Calls SetUnhandledExceptionFilter twice and prints what each call returned:
// "filter change returned XXXXXXXX XXXXXXXX\n".
constexpr UINT CrashTargetChangeFilter = WM_APP + 2;
// Runs the common open-file dialog modally (the driver cancels it), then prints
// "file dialog closed\n".
constexpr UINT CrashTargetOpenFileDialog = WM_APP + 3;

// Reports a failed run-time check through the installed report function, as the
// run-time library would: number 3, type 1, no file and no module.
constexpr UINT CrashTargetRuntimeCheck = WM_APP + 4;

constexpr char CrashTargetCaption[] = "Crash target";
