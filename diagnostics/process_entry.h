// The process entry's steps. WinMain itself lives in process_entry.cpp, linked
// into an executable as its entry (target quillor_process_entry).
#pragma once

#include <windows.h>

// Returns only when every required library loaded from "AppDLLs"; otherwise it
// tells the user and ends the process with exit code 1.
void LoadRequiredLibraries();

// Writes a jump over SetUnhandledExceptionFilter's entry so that later calls
// land in IgnoreFilterChange. The memory write's result; 0 when not found.
BOOL LockExceptionFilter();

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI IgnoreFilterChange(LPTOP_LEVEL_EXCEPTION_FILTER filter);

LONG WINAPI TopLevelFilter(EXCEPTION_POINTERS* pointers);

LONG GuardFilter(EXCEPTION_POINTERS* pointers);
