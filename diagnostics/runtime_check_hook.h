// Turns a failed run-time check into the crash report and error dialog, through
// a made-up exception record and context.
#pragma once

#include <windows.h>

constexpr int RuntimeCheckTextSize = 1024;

// The run-time library's report-function form. Returns 1 when it returns at all
// (Debug chosen with a debugger attached); otherwise the process ends.
int __cdecl RuntimeCheckHook(int reportType, const char* sourceFile, int line, const char* moduleName,
                             const char* format, ...);

// The report text of one failed check; null file or module get stand-in texts.
void FormatRuntimeCheckText(char (&text)[RuntimeCheckTextSize], int number, int reportType,
                            const char* sourceFile, int line, const char* moduleName, const char* fullMessage);

// The exit code after a failed run-time check's dialog.
constexpr DWORD RuntimeCheckExitCode = 1;

// Shows the report of a failure that has no exception record of its own; the
// process then ends with exitCode.
void ReportWithoutException(const char* text, DWORD exitCode);

// The code address right after its own call site.
void* CurrentCodeAddress();
