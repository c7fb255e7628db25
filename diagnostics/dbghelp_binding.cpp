/*
 * Looks up the dbghelp functions by name on the first DbgHelp call and keeps the outcome in file
 * statics, which later calls and DbgHelpMissingFunction only read.
 */
#include "dbghelp_binding.h"

namespace {

DbgHelpFunctions Table;
bool Resolved;
// Stays false when a lookup failed partway and left Table partly filled.
bool Complete;
const char* Missing;

template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (slot == nullptr) {
        Missing = name;
    }
    return slot != nullptr;
}

}  // namespace

const DbgHelpFunctions* DbgHelp() {
    if (!Resolved) {
        // Set before the lookup, so failure sticks too: a first call made before dbghelp.dll is
        // loaded gives null from then on.
        Resolved = true;
        // GetModuleHandle, never LoadLibrary: a module that is not in the process yet
        // must not be searched for along the system's path.
        HMODULE module = GetModuleHandleW(L"dbghelp.dll");
        // The chain stops at the first name not found, so Missing keeps that one; with a null
        // module no Bind runs and Missing stays null.
        Complete = module != nullptr &&
                   Bind(module, "StackWalk64", Table.StackWalk64) &&
                   Bind(module, "SymGetModuleBase64", Table.SymGetModuleBase64) &&
                   Bind(module, "SymFunctionTableAccess64", Table.SymFunctionTableAccess64) &&
                   Bind(module, "SymFromAddr", Table.SymFromAddr) &&
                   Bind(module, "SymGetLineFromAddr", Table.SymGetLineFromAddr) &&
                   Bind(module, "SymCleanup", Table.SymCleanup) &&
                   Bind(module, "SymInitialize", Table.SymInitialize) &&
                   Bind(module, "SymGetOptions", Table.SymGetOptions) &&
                   Bind(module, "SymSetOptions", Table.SymSetOptions) &&
                   Bind(module, "SymRefreshModuleList", Table.SymRefreshModuleList);
    }
    return Complete ? &Table : nullptr;
}

const char* DbgHelpMissingFunction() {
    return Missing;
}
