#include "crash_guard_thread.h"

#include <cstdio>

#include "crash_guard_state.h"
#include "crash_report.h"
#include "dbghelp_binding.h"
#include "error_dialog.h"
#include "reporter_link.h"

namespace {

constexpr SIZE_T GuardStackSize = 1 << 20;
constexpr DWORD StopWaitMs = 10000;
constexpr DWORD WaitSliceMs = 50;

enum RequestStates : LONG { NoRequest, RequestPosted, TakenByGuard, TakenByStandIn };

struct FailureRequest {
    EXCEPTION_POINTERS* Pointers;
    const char* Message;
    DWORD ExitCode;
    HANDLE Thread;  // a real handle of the failing thread, for the stack walk
    DWORD ThreadId;
};

HANDLE GuardThread;
DWORD volatile GuardThreadId;
DWORD volatile StandInThreadId;
HANDLE volatile ServingThread;  // the one that shows the failure: the guard, or its stand-in
HANDLE RequestEvent;
HANDLE StopEvent;
HANDLE ServedEvent;  // set only when Debug was chosen
HANDLE SettledEvent;  // the symbol handler's set-up is over (done, failed or skipped)
HANDLE FirstWindowEvent;  // the user-interface thread has shown its first window and waits for input
void (*Prepare)();

HANDLE volatile WatchedUiThread;  // the user-interface thread while Run is active
DWORD UiThreadId;
LONG volatile UiRunActive;
char UiThreadEndedText[128];

LONG volatile FailingThreadId;
LONG volatile RequestState;
LONG volatile Choice;
FailureRequest Request;

void Serve() {
    NoteGuardProgress();
    CurrentReport().Thread = Request.Thread;
    CurrentReport().ThreadId = Request.ThreadId;
    LONG choice = ShowErrorDialogHere(Request.Pointers, Request.Message, Request.ExitCode);
    InterlockedExchange(&Choice, choice);
    SetEvent(ServedEvent);
}

// A timer's message comes only when its thread waits for messages and has no
// other one waiting, paint messages included: set before the user interface
// starts, it comes once the first window has been shown and drawn.
void CALLBACK UserInterfaceWaited(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    SetEvent(FirstWindowEvent);
}

// The symbol handler's set-up competes with the user interface's start for
// the loader and the system: it begins once the user-interface thread has
// shown and drawn its first window and waits for input, or a failure asks for
// it, or the user interface has ended (a window that came and went unseen:
// what runs after WinMain gets its call stacks all the same).
void WaitForTheFirstWindow() {
    HANDLE events[3] = {RequestEvent, StopEvent, FirstWindowEvent};
    if (WaitForMultipleObjects(3, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
        SetEvent(RequestEvent);  // taken once the symbols are there
    }
}

// The user-interface thread ended while Run was active, and no failure of it
// was handed over: Wine ends a thread whose stack overflow leaves no room to
// dispatch the exception, and its windows go with it. The guard reports it
// here, as a failure without an exception record, and ends the process with
// the thread's exit code.
void ReportEndedUiThread(HANDLE thread) {
    LONG first = InterlockedCompareExchange(&FailingThreadId, static_cast<LONG>(UiThreadId), 0);
    if ((first != 0 && static_cast<DWORD>(first) != UiThreadId) || RequestState != NoRequest) {
        return;  // another failure is being reported; that report ends the process
    }
    DWORD exitCode = 0;
    if (!GetExitCodeThread(thread, &exitCode)) {
        exitCode = STILL_ACTIVE;
    }
    snprintf(UiThreadEndedText, sizeof UiThreadEndedText,
             "The user-interface thread ended unexpectedly (exit code %08lX)", static_cast<unsigned long>(exitCode));
    // Wine ends such a thread with code 0, which tells nothing (and would make
    // the process's end look like a normal close): the process ends with the
    // code of the failure that ends a thread so, a stack overflow.
    if (exitCode == 0 || exitCode == STILL_ACTIVE) {
        exitCode = EXCEPTION_STACK_OVERFLOW;
    }
    static EXCEPTION_RECORD record;
    static CONTEXT context;
    static EXCEPTION_POINTERS none = {&record, &context};
    HandFailureToReporter(&none, UiThreadEndedText, exitCode, true, UiThreadId, true);
    CurrentReport().ThreadEnded = true;
    Request.Pointers = &none;
    Request.Message = UiThreadEndedText;
    Request.ExitCode = exitCode;
    Request.Thread = thread;
    Request.ThreadId = UiThreadId;
    if (InterlockedCompareExchange(&RequestState, TakenByGuard, NoRequest) == NoRequest) {
        Serve();
    }
}

// The guard serves until the process ends: failures in atexit handlers and
// static destructors, after WinMain has returned, are reported like any other.
DWORD WINAPI GuardThreadMain(void*) {
    // The reporter starts beside the user interface, not after it: a failure
    // that the process cannot report itself may come at any time.
    StartCrashReporter();
    NoteGuardProgress();
    WaitForTheFirstWindow();
    NoteGuardProgress();
    NoteSettingUpSymbols(true);
    Prepare();
    NoteSettingUpSymbols(false);
    NoteGuardProgress();
    SetEvent(SettledEvent);
    for (;;) {
        HANDLE waits[2] = {RequestEvent, WatchedUiThread};
        DWORD which = WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 + 1) {
            // Once ended, the thread is watched no more; after Run has
            // returned its end is the program's normal close.
            WatchedUiThread = nullptr;
            if (UiRunActive != 0) {
                ReportEndedUiThread(waits[1]);
            }
            continue;
        }
        if (InterlockedCompareExchange(&RequestState, TakenByGuard, RequestPosted) == RequestPosted) {
            Serve();
        }
    }
}

// Stands in for a stuck guard when the failing thread has no stack left.
DWORD WINAPI StandInMain(void*) {
    StandInThreadId = GetCurrentThreadId();
    LONG choice = ShowErrorDialogHere(Request.Pointers, Request.Message, Request.ExitCode);
    InterlockedExchange(&Choice, choice);
    SetEvent(ServedEvent);
    return 0;
}

void RecordOtherFailure(DWORD threadId, DWORD code) {
    ReporterLinkBlock& link = Link();
    LONG slot = InterlockedIncrement(&link.OtherFailureCount) - 1;
    if (slot < LinkOtherFailureRoom) {
        link.OtherFailures[slot].ThreadId = threadId;
        link.OtherFailures[slot].Code = code;
        InterlockedExchange(&link.OtherFailures[slot].Filled, 1);
    }
    if (HWND dialog = ShownErrorDialog()) {
        PostMessageA(dialog, ErrorDialogOtherFailure, 0, 0);
    }
}

// Waits until Debug was chosen; when the thread that shows the failure ends
// without ending the process, the process ends here. Until the error dialog
// has disabled the program's other windows, which sends them messages, sent
// messages are answered (not for an exhausted stack: that has no room); the
// thread runs none of its own code after that.
LONG WaitForTheGuard(DWORD exitCode, bool answerSentMessages) {
    for (;;) {
        HANDLE handles[2] = {ServedEvent, ServingThread};
        DWORD count = handles[1] != nullptr ? 2 : 1;
        DWORD which;
        if (answerSentMessages && !OtherWindowsDisabled()) {
            which = MsgWaitForMultipleObjects(count, handles, FALSE, WaitSliceMs, QS_SENDMESSAGE);
            if (which == WAIT_OBJECT_0 + count) {
                MSG message;
                PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                continue;
            }
        } else {
            which = WaitForMultipleObjects(count, handles, FALSE, WaitSliceMs * 20);
        }
        if (which == WAIT_OBJECT_0) {
            return Choice;
        }
        if (which == WAIT_OBJECT_0 + 1) {
            TerminateProcess(CrashGuardState.ProcessHandle, exitCode);
        }
    }
}

}  // namespace

bool StartCrashGuardThread(void (*prepare)()) {
    Prepare = prepare;
    CreateReporterLink();
    RequestEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    StopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ServedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SettledEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    FirstWindowEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (RequestEvent == nullptr || StopEvent == nullptr || ServedEvent == nullptr || SettledEvent == nullptr ||
        FirstWindowEvent == nullptr) {
        return false;
    }
    if (SetTimer(nullptr, 0, USER_TIMER_MINIMUM, UserInterfaceWaited) == 0) {
        SetEvent(FirstWindowEvent);  // the set-up then starts at once
    }
    DWORD id = 0;
    GuardThread = CreateThread(nullptr, GuardStackSize, GuardThreadMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (GuardThread == nullptr) {
        return false;
    }
    GuardThreadId = id;
    NoteGuardThread(id);
    ServingThread = GuardThread;
    return true;
}

void WatchUserInterfaceThread() {
    if (GuardThread == nullptr) {
        return;
    }
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return;
    }
    UiThreadId = GetCurrentThreadId();
    InterlockedExchange(&UiRunActive, 1);
    // Read by the guard's thread only once its set-up is over.
    InterlockedExchangePointer(const_cast<void**>(reinterpret_cast<void* volatile*>(&WatchedUiThread)), self);
}

void UserInterfaceReturned() {
    InterlockedExchange(&UiRunActive, 0);
}

void SettleCrashGuardThread() {
    if (GuardThread == nullptr) {
        return;
    }
    SetEvent(StopEvent);
    // The set-up is not cut off by the process's end (which would stop the
    // thread wherever it is); a failure being shown ends the process itself.
    HANDLE settled[2] = {SettledEvent, GuardThread};
    while (WaitForMultipleObjects(2, settled, FALSE, StopWaitMs) == WAIT_TIMEOUT && FailingThreadId != 0) {
    }
}

bool FailureHandedOver() {
    return FailingThreadId != 0;
}

bool OnCrashGuardThread() {
    DWORD self = GetCurrentThreadId();
    return GuardThread != nullptr && (self == GuardThreadId || self == StandInThreadId);
}

bool CrashGuardThreadRunning() {
    // The process's end stops it with every other thread: a failure after that
    // (in a library's detach, say) is shown on its own thread.
    return GuardThread != nullptr && WaitForSingleObject(GuardThread, 0) == WAIT_TIMEOUT;
}

LONG HandFailureToGuard(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode) {
    DWORD self = GetCurrentThreadId();
    LONG first = InterlockedCompareExchange(&FailingThreadId, static_cast<LONG>(self), 0);
    if (first != 0) {
        // Another failure is being reported: name this one in it, and never go
        // back into the code that failed.
        if (static_cast<DWORD>(first) != self) {
            RecordOtherFailure(self, pointers->ExceptionRecord->ExceptionCode);
        }
        return WaitForTheGuard(exitCode, false);
    }

    HandFailureToReporter(pointers, message, exitCode, pointers->ExceptionRecord->ExceptionCode == 0);
    if (CallerHoldsLoaderLock()) {
        // Every thread of this process that loads or looks up a module waits
        // for this one: only the reporter can finish the report.
        AskReporterToTakeOver();
    }
    Request.Pointers = pointers;
    Request.Message = message;
    Request.ExitCode = exitCode;
    Request.Thread = nullptr;
    Request.ThreadId = self;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &Request.Thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    InterlockedExchange(&RequestState, RequestPosted);
    SetEvent(RequestEvent);

    const bool roomOnStack = pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW;
    // Without a reporter (it is still starting, or could not be started): a
    // guard that makes no progress for the bound is stuck, and this thread
    // stands in. Once a reporter runs, it takes the failure over if the guard
    // gets stuck.
    GuardProgressWatch progress;
    while (!ReportShown()) {
        if (CrashReporterRunning()) {
            return WaitForTheGuard(exitCode, roomOnStack);
        }
        if (WaitForSingleObject(ServedEvent, WaitSliceMs) == WAIT_OBJECT_0) {
            return Choice;
        }
        if (progress.Stalled()) {
            break;
        }
    }
    if (!ReportShown()) {
        // The guard is stuck. Stopped for good, it cannot touch the report or
        // the template while another thread shows them.
        SuspendThread(GuardThread);
        bool taken = InterlockedCompareExchange(&RequestState, TakenByStandIn, RequestPosted) != RequestPosted;
        // Not taken: it is still inside the symbol handler, which must then not be used.
        CurrentReport().WithoutSymbols = !taken;
        CurrentReport().Thread = Request.Thread;
        CurrentReport().ThreadId = Request.ThreadId;
        if (CurrentReport().Written) {
            WriteReportStoppedLine(CurrentReport().Step);
        }
        if (roomOnStack) {
            StandInThreadId = self;
            return ShowErrorDialogHere(pointers, message, exitCode);
        }
        HANDLE standIn = CreateThread(nullptr, GuardStackSize, StandInMain, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                      nullptr);
        if (standIn == nullptr) {
            TerminateProcess(CrashGuardState.ProcessHandle, exitCode);
        }
        ServingThread = standIn;
    }
    return WaitForTheGuard(exitCode, roomOnStack);
}

LONG ShowErrorDialog(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode) {
    if (OnCrashGuardThread()) {
        // A fault while a failure is shown, outside the report's own frame (in
        // a heap that the failure corrupted, say): nothing more can be shown
        // from inside; the reporter, outside, can.
        if (CrashReporterRunning()) {
            AskReporterToTakeOver();
            for (;;) {
                Sleep(INFINITE);
            }
        }
        TerminateProcess(CrashGuardState.ProcessHandle, exitCode);
    }
    if (CrashGuardThreadRunning()) {
        return HandFailureToGuard(pointers, message, exitCode);
    }
    HandFailureToReporter(pointers, message, exitCode, pointers->ExceptionRecord->ExceptionCode == 0);
    return ShowErrorDialogHere(pointers, message, exitCode);
}
