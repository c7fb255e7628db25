/*
 * Defines the crash guard's shared record and looks up IsDebuggerPresent at run time, keeping the
 * first answer for later calls.
 */
#include "crash_guard_state.h"

CrashGuardStateRecord CrashGuardState;

namespace {
// While this is false, DebuggerAnswer holds no result yet.
bool DebuggerTested;
bool DebuggerAnswer;
}  // namespace

bool IsDebuggerAttached() {
    if (DebuggerTested) {
        return DebuggerAnswer;
    }
    bool answer = true;
    HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
    if (kernel != nullptr) {
        typedef BOOL(WINAPI * IsDebuggerPresentFn)();
        auto isDebuggerPresent = reinterpret_cast<IsDebuggerPresentFn>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "IsDebuggerPresent")));
        if (isDebuggerPresent != nullptr) {
            answer = isDebuggerPresent() != 0;
        }
        // Drops only the reference LoadLibraryA added; KERNEL32 itself stays loaded.
        FreeLibrary(kernel);
    }
    DebuggerAnswer = answer;
    DebuggerTested = true;
    return answer;
}
