// Stand-ins for a broken "dbghelp.dll" in AppDLLs, built two ways:
//   STAND_IN_LACKING: loads, but has only one of the functions the guard needs;
//   STAND_IN_FAILING: has them all, but SymInitialize fails;
//   STAND_IN_HANGING: has them all, but SymInitialize never returns.
// The guard's report must keep its registers, raw stack and modules and say in
// one line why the call stack is missing.
#include <windows.h>

#define STAND_IN extern "C" __declspec(dllexport)

STAND_IN DWORD WINAPI SymGetOptions() {
    return 0;
}

#if defined(STAND_IN_FAILING) || defined(STAND_IN_HANGING)
STAND_IN DWORD WINAPI SymSetOptions(DWORD options) {
    return options;
}

STAND_IN BOOL WINAPI SymInitialize(HANDLE, const char*, BOOL) {
#ifdef STAND_IN_HANGING
    for (;;) {
        Sleep(INFINITE);
    }
#endif
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// Never called: without a symbol handler nothing walks or looks up.
STAND_IN BOOL WINAPI StackWalk64() {
    return FALSE;
}
STAND_IN DWORD64 WINAPI SymGetModuleBase64() {
    return 0;
}
STAND_IN void* WINAPI SymFunctionTableAccess64() {
    return nullptr;
}
STAND_IN BOOL WINAPI SymFromAddr() {
    return FALSE;
}
STAND_IN BOOL WINAPI SymGetLineFromAddr() {
    return FALSE;
}
STAND_IN BOOL WINAPI SymCleanup(HANDLE) {
    return TRUE;
}
STAND_IN BOOL WINAPI SymRefreshModuleList(HANDLE) {
    return FALSE;
}
#endif
