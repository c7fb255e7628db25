// Links the process entry with a Run of its own: one dialog that waits for the fault driver.
#include <windows.h>
#include <commdlg.h>
#include <winternl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <atl_lite.h>
#include <runtime_check_installer.h>

#include "crash_target_messages.h"
#include "ui_entry.h"

namespace {

alignas(4) WORD DialogTemplate[64];

void Print(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

LONG WINAPI ProbeFilter(EXCEPTION_POINTERS*) {
    Print("probe filter reached\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

// Read at run time, so the compiler cannot see that the write goes to address 0.
int* volatile BadPointer = nullptr;

__attribute__((noinline)) void WriteThroughNull() {
    *BadPointer = 1;
}

void (*volatile NullFunction)() = nullptr;

// The lines of these calls are checked in the report: a caller's frame names
// the line of its call, not the line after it.
__attribute__((noinline)) void CallThroughNull() {
    NullFunction(); static_assert(__LINE__ == CrashTargetNullCallLine, "keep the header's line in step");
    asm volatile("");
}

// A volatile store and a loop that sleeps: an endless empty loop is undefined,
// and clang drops it and the plain store before it, leaving a breakpoint.
[[noreturn]] __attribute__((noinline)) void FailWithoutReturning() {
    *static_cast<int volatile*>(BadPointer) = 1;
    for (;;) {
        Sleep(INFINITE);
    }
}

// Its call is the last instruction: the return address is the next function's.
__attribute__((noinline)) void CallThatNeverReturns() {
    FailWithoutReturning(); static_assert(__LINE__ == CrashTargetNoReturnCallLine, "keep the header's line in step");
}

int volatile Depth;

// Each call keeps a little of the stack busy, so the recursion is no loop.
__attribute__((noinline)) void RecurseForever(int level) {
    volatile char room[64];
    room[0] = static_cast<char>(level);
    Depth = level;
    if (Depth < 0) {
        return;  // never: keeps the compiler from calling it endless
    }
    RecurseForever(level + room[0] - static_cast<char>(level) + 1);
    asm volatile("");
}

__attribute__((noinline)) void RecurseThenFail(int levels) {
    volatile int keep = levels;
    if (levels == 0) {
        WriteThroughNull();
    } else {
        RecurseThenFail(keep - 1);
    }
    asm volatile("");
}

// A saved frame pointer that points at its own frame: a walk along the chain
// would go round for ever.
__attribute__((noinline)) void FailInLoopingFrame() {
    void** frame = static_cast<void**>(__builtin_frame_address(0));
    frame[0] = frame;
    WriteThroughNull();
    asm volatile("");
}

DWORD WINAPI RecurseOnThread(void*) {
    RecurseForever(0);
    return 0;
}

// The report reads the executable's headers to name the fault's section.
void FailWithUnreadableHeaders() {
    DWORD old = 0;
    VirtualProtect(GetModuleHandleA(nullptr), 4096, PAGE_NOACCESS, &old);
    WriteThroughNull();
}

[[noreturn]] __attribute__((noinline)) void ThrowFromWindowProcedure() {
    throw std::runtime_error("stand-in failure");
}

// A pure virtual function called while the base class is being constructed.
struct SpeakerBase {
    SpeakerBase();
    virtual ~SpeakerBase() = default;
    virtual void Speak() = 0;
};

__attribute__((noinline)) void CallSpeak(SpeakerBase* volatile speaker) {
    speaker->Speak();
}

SpeakerBase::SpeakerBase() {
    CallSpeak(this);
}

struct Speaker : SpeakerBase {
    void Speak() override {}
};

__attribute__((noinline)) void FailInAtExitHandler() {
    WriteThroughNull();
    asm volatile("");
}

// Fails in its destructor when the command line asks for it.
struct FailsWhenDestroyed {
    ~FailsWhenDestroyed() {
        if (strstr(GetCommandLineA(), CrashTargetFailInStaticDestructor) != nullptr) {
            FailInStaticDestructor();
        }
    }
    __attribute__((noinline)) static void FailInStaticDestructor() {
        WriteThroughNull();
        asm volatile("");
    }
};

FailsWhenDestroyed StaticObject;

// A window of the window layer's own whose painting fails: the system's
// dispatch of WM_PAINT would swallow the fault.
class FailingPainter : public CWindowImpl<FailingPainter> {
public:
    BEGIN_MSG_MAP(FailingPainter)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

    __attribute__((noinline)) LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        WriteThroughNull();
        return 0;
    }
};

FailingPainter Painter;

void ChangeFilter() {
    void* first = reinterpret_cast<void*>(SetUnhandledExceptionFilter(ProbeFilter));
    void* second = reinterpret_cast<void*>(SetUnhandledExceptionFilter(nullptr));
    char text[80];
    snprintf(text, sizeof text, "filter change returned %08X %08X\n",
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(first)),
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(second)));
    Print(text);
}

DWORD WINAPI HoldHeapLock(void* locked) {
    HeapLock(GetProcessHeap());
    SetEvent(static_cast<HANDLE>(locked));
    for (;;) {
        Sleep(INFINITE);
    }
}

// True once a process that this one started runs (the crash reporter).
bool AProcessOfOursRuns() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool found = false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry)) {
        found = entry.th32ParentProcessID == GetCurrentProcessId() && entry.th32ProcessID != GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return found;
}

__attribute__((noinline)) void FailWhileHeapLocked() {
    HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, HoldHeapLock, locked, 0, nullptr));
    WaitForSingleObject(locked, INFINITE);
    WriteThroughNull();
    asm volatile("");
}

// The heap's own bookkeeping in the freed block (its free-list links) is
// overwritten; the next allocations follow it (and fault inside the heap,
// holding its lock). Only the block's own bytes: the block after it may be the
// loader's record of a module, which the report must still be able to read.
// The heap stays locked throughout, so that no other thread takes the block first.
__attribute__((noinline)) void CorruptTheHeap() {
    HANDLE heap = GetProcessHeap();
    HeapLock(heap);
    auto* block = static_cast<unsigned char*>(HeapAlloc(heap, 0, 64));
    HeapFree(heap, 0, block);
    memset(block, 0xA5, 64);
    for (int i = 0; i < 64; ++i) {
        HeapAlloc(heap, 0, 64);
    }
    WriteThroughNull();  // should the heap not have noticed
    asm volatile("");
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
__attribute__((noinline)) void FailHoldingLoaderLock() {
    // PEB.LoaderLock (offset 0xA0 on 32-bit Windows and Wine).
    const BYTE* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    EnterCriticalSection(*reinterpret_cast<CRITICAL_SECTION* const*>(peb + 0xA0));
    WriteThroughNull();
    asm volatile("");
}
#pragma GCC diagnostic pop

LONG volatile TlsCallbackFails;

__attribute__((noinline)) void FailInTlsCallback() {
    WriteThroughNull();
    asm volatile("");
}

DWORD WINAPI DoNothing(void*) {
    return 0;
}

void OpenFileDialog(HWND owner) {
    Print("file dialog opening\n");
    char fileName[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "All files (*.*)\0*.*\0";
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof fileName;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    GetOpenFileNameA(&ofn);
    Print("file dialog closed\n");
}

INT_PTR CALLBACK CrashTargetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // A failure as soon as the window is up, while the guard may still be
        // setting up the symbol handler.
        if (strstr(GetCommandLineA(), CrashTargetFailAtStart) != nullptr) {
            PostMessageA(dialog, CrashTargetWriteNull, 0, 0);
        }
        // Before the window shows: the guard has only its reporter running.
        if (strstr(GetCommandLineA(), CrashTargetFailHeapLockedAtStart) != nullptr) {
            while (!AProcessOfOursRuns()) {
                Sleep(10);
            }
            FailWhileHeapLocked();
        }
        return TRUE;
    case CrashTargetWriteNull:
        WriteThroughNull();
        return TRUE;
    case CrashTargetChangeFilter:
        ChangeFilter();
        return TRUE;
    case CrashTargetRuntimeCheck:
        if (_RTC_error_fn report = _RTC_GetErrorFunc()) {
            report(1, nullptr, 0, nullptr, "Run-Time Check Failure #%d - stand-in check", 3);
        }
        return TRUE;
    case CrashTargetCallNull:
        CallThroughNull();
        return TRUE;
    case CrashTargetNoReturnCall:
        CallThatNeverReturns();
        return TRUE;
    case CrashTargetRecurse:
        RecurseForever(0);
        return TRUE;
    case CrashTargetRecurseOnThread:
        CloseHandle(CreateThread(nullptr, 0, RecurseOnThread, nullptr, 0, nullptr));
        return TRUE;
    case CrashTargetDeepStack:
        RecurseThenFail(static_cast<int>(wParam));
        return TRUE;
    case CrashTargetLoopingFrames:
        FailInLoopingFrame();
        return TRUE;
    case CrashTargetUnreadableHeaders:
        FailWithUnreadableHeaders();
        return TRUE;
    case CrashTargetThrow:
        ThrowFromWindowProcedure();
    case CrashTargetAbort:
        abort();
    case CrashTargetPaintFault: {
        RECT area = {0, 0, 40, 20};
        Painter.Create(dialog, area, nullptr, WS_CHILD | WS_VISIBLE);
        return TRUE;
    }
    case CrashTargetPureVirtual: {
        Speaker speaker;
        return TRUE;
    }
    case CrashTargetFaultWhileHeapLocked:
        FailWhileHeapLocked();
        return TRUE;
    case CrashTargetCorruptHeap:
        CorruptTheHeap();
        return TRUE;
    case CrashTargetFaultHoldingLoaderLock:
        FailHoldingLoaderLock();
        return TRUE;
    case CrashTargetTlsCallbackFault:
        InterlockedExchange(&TlsCallbackFails, 1);
        CloseHandle(CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr));
        return TRUE;
    case CrashTargetDllMainFault:
        LoadLibraryA("faulting_dllmain.dll");
        return TRUE;
    case CrashTargetOpenFileDialog:
        OpenFileDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

__attribute__((noinline)) INT_PTR RunCrashTargetDialog(HINSTANCE instance) {
    WORD* p = DialogTemplate;
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    *p++ = LOWORD(style);
    *p++ = HIWORD(style);
    *p++ = 0;  // extended style
    *p++ = 0;
    *p++ = 0;    // no controls
    *p++ = 0;    // x
    *p++ = 0;    // y
    *p++ = 160;  // cx
    *p++ = 60;   // cy
    *p++ = 0;    // no menu
    *p++ = 0;    // dialog class
    for (const char* c = CrashTargetCaption; *c != '\0'; ++c) {
        *p++ = static_cast<WORD>(*c);
    }
    *p++ = 0;
    return DialogBoxIndirectParamA(instance, reinterpret_cast<DLGTEMPLATE*>(DialogTemplate), nullptr,
                                   CrashTargetDialogProc, 0);
}

// The program's own TLS callback: the loader calls it for each thread that
// starts, holding its lock. Once asked, the next start fails in it.
void NTAPI CrashTargetTlsCallback(void*, DWORD reason, void*) {
    if (reason == DLL_THREAD_ATTACH && InterlockedExchange(&TlsCallbackFails, 0) != 0) {
        FailInTlsCallback();
    }
}

}  // namespace

extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK CrashTargetTlsCallbackEntry =
    CrashTargetTlsCallback;

int Run(HINSTANCE instance) {
    _Module.Init(nullptr, instance);
    if (strstr(GetCommandLineA(), CrashTargetFailInAtExit) != nullptr) {
        atexit(FailInAtExitHandler);
    }
    RunCrashTargetDialog(instance);
    return 0;
}
