// Routes the C++ run-time's ends (std::terminate, for instance after an uncaught
// throw, and abort()'s SIGABRT) into the crash report and error dialog, which
// they would otherwise bypass with a short message and exit code 3.
#pragma once

#include <windows.h>

constexpr int TerminateTextSize = 1024;
// The exit code after the dialog: what abort() itself gives.
constexpr DWORD AbnormalEndExitCode = 3;

void InstallTerminateHooks();

// The report's message for std::terminate: the exception's type and what()
// where known (typeName null when no exception is active, what null when it is
// not a std::exception).
void FormatTerminateText(char (&text)[TerminateTextSize], const char* typeName, const char* what);
