// The ten dbghelp functions the diagnostics layer uses, bound at run time to the
// module that LoadRequiredLibraries loaded from "AppDLLs". Nothing here links
// against an import library, so no call can reach another copy of dbghelp, and
// none can be made before that copy is in the process.
#pragma once

#include <windows.h>
#include <dbghelp.h>

struct DbgHelpFunctions {
    decltype(&::StackWalk64) StackWalk64;
    decltype(&::SymGetModuleBase64) SymGetModuleBase64;
    decltype(&::SymFunctionTableAccess64) SymFunctionTableAccess64;
    decltype(&::SymFromAddr) SymFromAddr;
    decltype(&::SymGetLineFromAddr) SymGetLineFromAddr;
    decltype(&::SymCleanup) SymCleanup;
    decltype(&::SymInitialize) SymInitialize;
    decltype(&::SymGetOptions) SymGetOptions;
    decltype(&::SymSetOptions) SymSetOptions;
    decltype(&::SymRefreshModuleList) SymRefreshModuleList;
};

// Resolves the table once, from "dbghelp.dll" already loaded in the process (the
// bare name finds the copy from "AppDLLs"). Returns null when that module is not
// loaded or lacks one of the functions; the table is then never used.
const DbgHelpFunctions* DbgHelp();

// After DbgHelp () returned null: the first function that the module lacks, or
// null when the module is not loaded at all.
const char* DbgHelpMissingFunction();
