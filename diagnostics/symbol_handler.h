// The symbol handler's set-up for the reported process (CrashGuardState's
// ProcessHandle): in the guarded process by the guard's thread, and in the
// crash reporter for the process it took over.
#pragma once

// Sets CrashGuardState.SymbolsReady on success; otherwise
// CrashGuardState.SymbolsProblem says why it could not be set up.
void InitSymbolHandler();
