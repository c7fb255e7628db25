#include "process_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <runtime_check_installer.h>

#include "crash_guard_state.h"
#include "dbghelp_binding.h"
#include "error_dialog.h"
#include "runtime_check_hook.h"
#include "ui_entry.h"

namespace {

const wchar_t* const RequiredLibraries[] = {L"dbghelp.dll"};

constexpr int PathRoom = 260;

// The structured exception frame around Run. MinGW has no __try/__except, so
// the i386 record is linked into FS:[0] by hand; the resume point is a
// __builtin_setjmp buffer that the handler jumps back to after unwinding.
struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD Record;  // first: FS:[0] points here
    void* Resume[5];
};

EXCEPTION_DISPOSITION __cdecl GuardFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                CONTEXT* context, void* /*dispatcherContext*/) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    EXCEPTION_POINTERS pointers = {record, context};
    if (GuardFilter(&pointers) != EXCEPTION_EXECUTE_HANDLER) {
        return ExceptionContinueSearch;
    }
    // The handler does nothing: unwind the frames inside ours and go on after Run.
    GuardFrame* frame = static_cast<GuardFrame*>(establisherFrame);
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    __builtin_longjmp(frame->Resume, 1);
}

NT_TIB* ThreadInformation() {
    return reinterpret_cast<NT_TIB*>(NtCurrentTeb());
}

}  // namespace

void LoadRequiredLibraries() {
    for (const wchar_t* name : RequiredLibraries) {
        wchar_t folder[PathRoom];
        DWORD length = GetModuleFileNameW(nullptr, folder, PathRoom);
        bool loaded = false;
        if (length != 0 && length < PathRoom) {
            wchar_t* lastBackslash = wcsrchr(folder, L'\\');
            if (lastBackslash != nullptr) {
                lastBackslash[1] = L'\0';
                wchar_t path[PathRoom];
                wcsncpy_s(path, PathRoom, folder, _TRUNCATE);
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

void InitSymbolHandler() {
    const DbgHelpFunctions* dbghelp = DbgHelp();
    if (dbghelp == nullptr) {
        return;
    }
    char searchPath[1040];
    char modulePath[PathRoom];
    if (GetModuleFileNameA(nullptr, modulePath, sizeof modulePath) == 0) {
        lstrcpynA(searchPath, ".;.\\missions", sizeof searchPath);
    } else {
        modulePath[sizeof modulePath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
        char drive[3];
        char folder[256];
        char fileName[256];
        char extension[256];
        _splitpath_s(modulePath, drive, sizeof drive, folder, sizeof folder, fileName, sizeof fileName, extension,
                     sizeof extension);
        snprintf(searchPath, sizeof searchPath, "%s%s;%s%s%s", drive, folder, drive, folder, "missions");
    }
    // The options go in before SymInitialize loads the process's modules: Wine's
    // dbghelp keeps source lines only for modules loaded while SYMOPT_LOAD_LINES is set.
    DWORD options = dbghelp->SymGetOptions();
    options &= ~static_cast<DWORD>(SYMOPT_DEFERRED_LOADS | SYMOPT_EXACT_SYMBOLS);
    options |= SYMOPT_CASE_INSENSITIVE | SYMOPT_LOAD_LINES | SYMOPT_LOAD_ANYTHING | SYMOPT_AUTO_PUBLICS |
               SYMOPT_NO_PROMPTS;
    dbghelp->SymSetOptions(options);
    if (!dbghelp->SymInitialize(CrashGuardState.ProcessHandle, searchPath, TRUE)) {
        return;
    }
    CrashGuardState.SymbolsReady = true;
    dbghelp->SymRefreshModuleList(CrashGuardState.ProcessHandle);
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
    DWORD relative = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&IgnoreFilterChange)) -
                     static_cast<DWORD>(reinterpret_cast<UINT_PTR>(entry) + 5);
    BYTE jump[5] = {0xE9, static_cast<BYTE>(relative), static_cast<BYTE>(relative >> 8),
                    static_cast<BYTE>(relative >> 16), static_cast<BYTE>(relative >> 24)};
    SIZE_T written = 0;
    BOOL result = WriteProcessMemory(GetCurrentProcess(), entry, jump, sizeof jump, &written);
    if (unprotected) {
        DWORD ignored = 0;
        VirtualProtect(entry, 5, oldProtection, &ignored);
    }
    return result;
}

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI IgnoreFilterChange(LPTOP_LEVEL_EXCEPTION_FILTER /*filter*/) {
    return nullptr;
}

LONG WINAPI TopLevelFilter(EXCEPTION_POINTERS* pointers) {
    ShowErrorDialog(pointers, "Unhandled Exception");
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG GuardFilter(EXCEPTION_POINTERS* pointers) {
    return ShowErrorDialog(pointers, "Exception");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*showCommand*/) {
    volatile int result = -1;
    CrashGuardState.ProcessHandle = GetCurrentProcess();
    CrashGuardState.SymbolsReady = false;
    CrashGuardState.InstanceHandle = instance;

    LoadRequiredLibraries();

    if (IsDebuggerAttached()) {
        result = Run(instance);
    } else {
        InitSymbolHandler();
        _RTC_SetErrorFunc(RuntimeCheckHook);
        SetUnhandledExceptionFilter(TopLevelFilter);
        LockExceptionFilter();

        GuardFrame frame;
        // The dispatcher restores ESP after calling a frame's handler, so a __cdecl one
        // (as MinGW's own _except_handler is) serves where the header's type says NTAPI.
        frame.Record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(reinterpret_cast<void*>(&GuardFrameHandler));
        frame.Record.Next = static_cast<EXCEPTION_REGISTRATION_RECORD*>(ThreadInformation()->ExceptionList);
        if (__builtin_setjmp(frame.Resume) == 0) {
            *static_cast<void* volatile*>(static_cast<void*>(&ThreadInformation()->ExceptionList)) = &frame.Record;
            result = Run(instance);
        }
        *static_cast<void* volatile*>(static_cast<void*>(&ThreadInformation()->ExceptionList)) = frame.Record.Next;
    }

    if (CrashGuardState.SymbolsReady) {
        DbgHelp()->SymCleanup(CrashGuardState.ProcessHandle);
    }
    return result;
}
