/*
 * Prepares dbghelp to name the addresses of the process in CrashGuardState.ProcessHandle, which
 * must be set beforehand. It builds a search path from the program's folder, sets the options,
 * then initialises. Each failure leaves a text in SymbolsProblem and returns with SymbolsReady
 * untouched.
 */
#include "symbol_handler.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "crash_guard_state.h"
#include "dbghelp_binding.h"

namespace {

constexpr int PathRoom = 260;
// Static because CrashGuardState.SymbolsProblem goes on pointing here after the function returns.
char SymbolsProblemText[160];

}  // namespace

void InitSymbolHandler() {
    const DbgHelpFunctions* dbghelp = DbgHelp();
    if (dbghelp == nullptr) {
        if (const char* missing = DbgHelpMissingFunction()) {
            snprintf(SymbolsProblemText, sizeof SymbolsProblemText, "dbghelp.dll has no function %s", missing);
        } else {
            snprintf(SymbolsProblemText, sizeof SymbolsProblemText, "dbghelp.dll is not loaded");
        }
        CrashGuardState.SymbolsProblem = SymbolsProblemText;
        return;
    }
    char searchPath[1040];
    char modulePath[PathRoom];
    if (GetModuleFileNameA(nullptr, modulePath, sizeof modulePath) == 0) {
        lstrcpynA(searchPath, ".;.\\missions", sizeof searchPath);
    } else {
        modulePath[sizeof modulePath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
        // Room for a letter, a colon and the terminator.
        char drive[3];
        char folder[256];
        char fileName[256];
        char extension[256];
        _splitpath_s(modulePath, drive, sizeof drive, folder, sizeof folder, fileName, sizeof fileName, extension,
                     sizeof extension);
        // For C:\Games\App\run.exe this gives "C:\Games\App\;C:\Games\App\missions"; the folder
        // part keeps its trailing backslash.
        snprintf(searchPath, sizeof searchPath, "%s%s;%s%s%s", drive, folder, drive, folder, "missions");
    }
    // The options go in before SymInitialize loads the process's modules: Wine's
    // dbghelp keeps source lines only for modules loaded while SYMOPT_LOAD_LINES is set.
    DWORD options = dbghelp->SymGetOptions();
    // With deferred loading off, symbols are read during SymInitialize and not at the first
    // lookup.
    options &= ~static_cast<DWORD>(SYMOPT_DEFERRED_LOADS | SYMOPT_EXACT_SYMBOLS);
    options |= SYMOPT_CASE_INSENSITIVE | SYMOPT_LOAD_LINES | SYMOPT_LOAD_ANYTHING | SYMOPT_AUTO_PUBLICS |
               SYMOPT_NO_PROMPTS;
    dbghelp->SymSetOptions(options);
    // TRUE makes dbghelp load the modules already in the process.
    if (!dbghelp->SymInitialize(CrashGuardState.ProcessHandle, searchPath, TRUE)) {
        snprintf(SymbolsProblemText, sizeof SymbolsProblemText, "SymInitialize failed with error %lu",
                 static_cast<unsigned long>(GetLastError()));
        CrashGuardState.SymbolsProblem = SymbolsProblemText;
        return;
    }
    CrashGuardState.SymbolsReady = true;
    // Picks up changes in the module list since then; its result does not affect SymbolsReady.
    dbghelp->SymRefreshModuleList(CrashGuardState.ProcessHandle);
}

