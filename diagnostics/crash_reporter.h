// The crash reporter's role: the program started again with
// "--crash-reporter PID LINK" by the crash guard of process PID (see
// reporter_link.h). It makes no window until it takes a failure over.
#pragma once

// The role's arguments ("PID LINK"), or null when the command line asks for
// the program's ordinary role.
const char* CrashReporterArguments(const char* commandLine);

// Waits for the guarded process to fail or end; takes the failure over when
// the in-process guard cannot finish it. The reporter's exit code.
int RunCrashReporter(const char* arguments);
