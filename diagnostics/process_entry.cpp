#include "process_entry.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <message_guard.h>
#include <runtime_check_installer.h>

#include "crash_guard_state.h"
#include "crash_guard_thread.h"
#include "crash_reporter.h"
#include "reporter_link.h"
#include "dbghelp_binding.h"
#include "exception_frame.h"
#include "runtime_check_hook.h"
#include "symbol_handler.h"
#include "terminate_hook.h"
#include "ui_entry.h"

namespace {

const wchar_t* const RequiredLibraries[] = {L"dbghelp.dll"};

constexpr int PathRoom = 260;
constexpr ULONG UiThreadStackGuarantee = 32 * 1024;

// Carries the argument and the result through the void* context of CallWithExceptionFrame. Result
// keeps its initial -1 unless Run returns.
struct GuardedRun {
    HINSTANCE Instance;
    int Result;
};

void RunUserInterface(void* argument) {
    GuardedRun& run = *static_cast<GuardedRun*>(argument);
    run.Result = Run(run.Instance);
}

LONG FilterOfTheGuardFrame(EXCEPTION_POINTERS* pointers, void*) {
    return GuardFilter(pointers);
}

// Each message of the program's own windows, in a frame of its own: the
// system's dispatch between it and the frame around Run may swallow the fault.
void GuardMessage(quillor_platform::MessageWork work, void* context) {
    CallWithExceptionFrame(work, FilterOfTheGuardFrame, context);
}

// The faults of the processor's own, which no code raises on purpose.
bool IsHardwareFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

// The loader calls DllMain and the TLS callbacks (of every module, for each
// thread that starts or ends, and of a library being loaded) inside a handler
// of its own that swallows their faults: the program would run on as if
// nothing had happened. Seen first, a fault while the loader's lock is held
// goes to the guard like any other. Not while another failure is reported: a
// thread that waited for that report here would keep the loader's lock from
// it (a failure that left the executable's headers unreadable makes every
// thread's start fault in the loader); the loader's own handler takes it.
LONG CALLBACK FaultUnderLoaderLock(EXCEPTION_POINTERS* pointers) {
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (!IsHardwareFault(code) || !CallerHoldsLoaderLock() || OnCrashGuardThread() || FailureHandedOver()) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    ShowErrorDialog(pointers, "Exception", code);
    return EXCEPTION_CONTINUE_SEARCH;  // Debug was chosen
}

}  // namespace

void LoadRequiredLibraries() {
    for (const wchar_t* name : RequiredLibraries) {
        wchar_t folder[PathRoom];
        DWORD length = GetModuleFileNameW(nullptr, folder, PathRoom);
        bool loaded = false;
        // Zero means the call failed and a length equal to the buffer means the path was cut; both
        // leave loaded false and lead to the message below.
        if (length != 0 && length < PathRoom) {
            wchar_t* lastBackslash = wcsrchr(folder, L'\\');
            if (lastBackslash != nullptr) {
                lastBackslash[1] = L'\0';
                wchar_t path[PathRoom];
                wcsncpy_s(path, PathRoom, folder, _TRUNCATE);
                // C:\App\x.exe becomes C:\App\AppDLLs\dbghelp.dll. With _TRUNCATE an overlong path
                // is cut, so the load fails and the user is told, instead of the invalid parameter
                // handler being called.
                wcsncat_s(path, PathRoom, L"AppDLLs\\", _TRUNCATE);
                wcsncat_s(path, PathRoom, name, _TRUNCATE);
                loaded = LoadLibraryW(path) != nullptr;
            }
        }
        if (!loaded) {
            wchar_t message[520];
            _snwprintf_s(message, 520, _TRUNCATE,
                         L"Could not load required file AppDLLs\\%ls. Please reinstall the application.", name);
            MessageBoxW(nullptr, message, L"Error", MB_ICONERROR);
            exit(1);
        }
    }
}

BOOL LockExceptionFilter() {
    HMODULE kernel = LoadLibraryA("kernel32.dll");  // never released
    if (kernel == nullptr) {
        return FALSE;
    }
    BYTE* entry = reinterpret_cast<BYTE*>(GetProcAddress(kernel, "SetUnhandledExceptionFilter"));
    if (entry == nullptr) {
        return FALSE;
    }
    DWORD oldProtection = 0;
    BOOL unprotected = VirtualProtect(entry, 5, PAGE_EXECUTE_READWRITE, &oldProtection);
    // The operand of a near jump counts from the end of the 5-byte instruction: with entry at
    // 0x1000 and the target at 0x3000 it is 0x1FFB, stored low byte first as FB 1F 00 00. A target
    // below entry works too, as the subtraction wraps modulo 2^32.
    DWORD relative = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&IgnoreFilterChange)) -
                     static_cast<DWORD>(reinterpret_cast<UINT_PTR>(entry) + 5);
    BYTE jump[5] = {0xE9, static_cast<BYTE>(relative), static_cast<BYTE>(relative >> 8),
                    static_cast<BYTE>(relative >> 16), static_cast<BYTE>(relative >> 24)};
    SIZE_T written = 0;
    BOOL result = WriteProcessMemory(GetCurrentProcess(), entry, jump, sizeof jump, &written);
    // oldProtection holds a real value only if the first call succeeded. The last argument must
    // not be null, or VirtualProtect fails.
    if (unprotected) {
        DWORD ignored = 0;
        VirtualProtect(entry, 5, oldProtection, &ignored);
    }
    return result;
}

// Reached by a jump, with the caller's stack untouched, so its calling convention and parameter
// must match those of SetUnhandledExceptionFilter.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI IgnoreFilterChange(LPTOP_LEVEL_EXCEPTION_FILTER /*filter*/) {
    return nullptr;
}

LONG WINAPI TopLevelFilter(EXCEPTION_POINTERS* pointers) {
    ShowErrorDialog(pointers, "Unhandled Exception", pointers->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG GuardFilter(EXCEPTION_POINTERS* pointers) {
    return ShowErrorDialog(pointers, "Exception", pointers->ExceptionRecord->ExceptionCode);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*showCommand*/) {
    int result = -1;
    CrashGuardState.ProcessHandle = GetCurrentProcess();
    CrashGuardState.SymbolsReady = false;
    CrashGuardState.InstanceHandle = instance;

    LoadRequiredLibraries();

    // The same program in its other role: the crash reporter of a guarded run.
    if (const char* reporterArguments = CrashReporterArguments(GetCommandLineA())) {
        return RunCrashReporter(reporterArguments);
    }

    if (IsDebuggerAttached()) {
        result = Run(instance);
    } else {
        // The symbol handler's set-up takes seconds: the guard's own thread does
        // it while the window comes up, and a failure meanwhile waits for it.
        if (!StartCrashGuardThread(InitSymbolHandler)) {
            InitSymbolHandler();
        }
        _RTC_SetErrorFunc(RuntimeCheckHook);
        InstallTerminateHooks();
        SetUnhandledExceptionFilter(TopLevelFilter);
        LockExceptionFilter();
        AddVectoredExceptionHandler(1, FaultUnderLoaderLock);
        quillor_platform::SetMessageGuard(GuardMessage);

        // A stack overflow on this thread is handled on what is left of its
        // stack: keep room for the exception's dispatch and the hand-over to
        // the guard, which the system's one page does not always hold.
        ULONG guarantee = UiThreadStackGuarantee;
        SetThreadStackGuarantee(&guarantee);

        GuardedRun run = {instance, -1};
        WatchUserInterfaceThread();
        CallWithExceptionFrame(RunUserInterface, FilterOfTheGuardFrame, &run);
        UserInterfaceReturned();
        result = run.Result;
        if (CrashGuardThreadRunning()) {
            // It stays, with its symbol handler, for what runs after WinMain.
            SettleCrashGuardThread();
        } else if (CrashGuardState.SymbolsReady) {
            DbgHelp()->SymCleanup(CrashGuardState.ProcessHandle);
        }
    }
    return result;
}
