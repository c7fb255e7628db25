/*
 * Passes a failure from a guarded process to its reporter through one shared block and three
 * events, and measures whether the guard is still moving. CreateReporterLink must succeed before
 * StartCrashReporter does anything, because the child is given the mapping's handle value. From
 * then on a failing thread fills the block, the guard notes its steps, report file and dialog
 * there, and GuardProgressWatch reads the steps back. These functions reach the block through
 * Link(), so they also work on the private block when nothing is shared.
 */
#include "reporter_link.h"

#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

ReporterLinkBlock OwnBlock;
ReporterLinkBlock* Shared;
// Stays open after the view is mapped: its value goes on the reporter's command line and must
// still be valid when the reporter uses it.
HANDLE Mapping;
HANDLE FailureEvent;
HANDLE ShownEvent;
HANDLE TakeOverEvent;
HANDLE volatile ReporterProcess;  // written once by the guard's thread, read by failing threads

// Windows handles carry no more than 32 significant bits, so they fit the block's DWORD fields.
DWORD HandleValue(HANDLE handle) {
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(handle));
}

}  // namespace

ReporterLinkBlock& Link() {
    return Shared != nullptr ? *Shared : OwnBlock;
}

// Shared is set last, so after a failure part-way Link() still gives OwnBlock and
// StartCrashReporter does nothing.
bool CreateReporterLink() {
    // Fresh pages of such a mapping are zero, so Failed, Progress and ReportShown start at 0
    // without being cleared.
    Mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ReporterLinkBlock), nullptr);
    if (Mapping == nullptr) {
        return false;
    }
    void* view = MapViewOfFile(Mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(ReporterLinkBlock));
    // Manual-reset events: once set they stay set, so a process that starts waiting late still
    // sees them.
    FailureEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ShownEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    TakeOverEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (view == nullptr || FailureEvent == nullptr || ShownEvent == nullptr || TakeOverEvent == nullptr) {
        return false;
    }
    auto* block = static_cast<ReporterLinkBlock*>(view);
    block->ProcessId = GetCurrentProcessId();
    block->FailureEvent = HandleValue(FailureEvent);
    block->ShownEvent = HandleValue(ShownEvent);
    block->TakeOverEvent = HandleValue(TakeOverEvent);
    block->StandardOutput = HandleValue(GetStdHandle(STD_OUTPUT_HANDLE));
    Shared = block;
    return true;
}

void StartCrashReporter() {
    if (Shared == nullptr || ReporterProcess != nullptr) {
        return;
    }
    wchar_t program[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A path that does not fit returns the buffer size, so a cut name is never started.
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    // The 64 covers what follows the path: 16 characters of option, two quotes, three spaces and
    // two numbers of up to 10 digits make 41, plus the terminator.
    wchar_t commandLine[MAX_PATH + 64];
    _snwprintf_s(commandLine, sizeof commandLine / sizeof commandLine[0], _TRUNCATE, L"\"%ls\" %hs %lu %lu", program,
                 CrashReporterOption, static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(HandleValue(Mapping)));
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    // Nothing is inherited: the reporter takes what it needs from this process.
    if (CreateProcessW(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        CloseHandle(started.hThread);
        // The process handle is kept open, since CrashReporterRunning waits on it.
        InterlockedExchangePointer(const_cast<void**>(reinterpret_cast<void* volatile*>(&ReporterProcess)),
                                   started.hProcess);
    }
}

bool CrashReporterRunning() {
    HANDLE reporter = ReporterProcess;
    // A zero wait only asks: WAIT_TIMEOUT means the process has not ended, and a failed wait
    // counts as not running.
    return reporter != nullptr && WaitForSingleObject(reporter, 0) == WAIT_TIMEOUT;
}

void HandFailureToReporter(const EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode,
                           bool noExceptionRecord, DWORD threadId, bool threadEnded) {
    ReporterLinkBlock& block = Link();
    // Of two threads failing at once, the one that reads 0 goes on and the other reads 1 and
    // leaves the block alone. Failed is therefore 1 before the fields below are filled; only
    // FailureEvent tells that they are complete.
    if (InterlockedCompareExchange(&block.Failed, 1, 0) != 0) {
        return;
    }
    block.ThreadId = threadId != 0 ? threadId : GetCurrentThreadId();
    block.ThreadEnded = threadEnded ? 1 : 0;
    block.ExitCode = exitCode;
    block.NoExceptionRecord = noExceptionRecord ? 1 : 0;
    lstrcpynA(block.Message, message != nullptr ? message : "", sizeof block.Message);
    memcpy(&block.Record, pointers->ExceptionRecord, sizeof block.Record);
    memcpy(&block.Context, pointers->ContextRecord, sizeof block.Context);
    if (FailureEvent != nullptr) {
        SetEvent(FailureEvent);
    }
}

void AskReporterToTakeOver() {
    if (TakeOverEvent != nullptr) {
        SetEvent(TakeOverEvent);
    }
}

void NoteGuardProgress() {
    InterlockedIncrement(&Link().Progress);
}

void NoteGuardThread(DWORD threadId) {
    Link().GuardThreadId = threadId;
}

void NoteSettingUpSymbols(bool inside) {
    InterlockedExchange(&Link().SettingUpSymbols, inside ? 1 : 0);
}

ULONGLONG ThreadRunTime(HANDLE thread) {
    FILETIME made, ended, kernel, user;
    if (thread == nullptr || !GetThreadTimes(thread, &made, &ended, &kernel, &user)) {
        return 0;
    }
    // Each FILETIME is joined from its halves before adding: high 1 and low 5 give 4294967301.
    return (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
           (static_cast<ULONGLONG>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
}

namespace {

// The guard's thread's time on the processor while it sets up the symbol
// handler; 0 outside that step.
ULONGLONG GuardSetUpRunTime() {
    const ReporterLinkBlock& block = Link();
    if (block.SettingUpSymbols == 0 || block.GuardThreadId == 0) {
        return 0;
    }
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, block.GuardThreadId);
    const ULONGLONG ran = ThreadRunTime(thread);
    if (thread != nullptr) {
        CloseHandle(thread);
    }
    return ran;
}

}  // namespace

StallWatch::StallWatch(ULONGLONG first) : seen_(first), since_(GetTickCount()) {}

// Any different reading, even a lower one, restarts the wait.
bool StallWatch::Stalled(ULONGLONG reading) {
    if (reading != seen_) {
        seen_ = reading;
        since_ = GetTickCount();
        return false;
    }
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFF00 to 0x00000100 is 0x200,
    // or 512 ms.
    return GetTickCount() - since_ >= InProcessStallMs;
}

GuardProgressWatch::GuardProgressWatch()
    : steps_(static_cast<ULONG>(Link().Progress)), setUpRun_(GuardSetUpRunTime()) {}

bool GuardProgressWatch::Stalled() {
    // Both are read every time: either one changing is progress.
    const bool noSteps = steps_.Stalled(static_cast<ULONG>(Link().Progress));
    const bool noSetUpRun = setUpRun_.Stalled(GuardSetUpRunTime());
    // With no step for 25 s but processor time that grew a second ago, the guard is not stalled.
    // Outside the set-up the second reading stays 0, so the steps decide alone.
    return noSteps && noSetUpRun;
}

void MarkReportShown(HWND dialog) {
    ReporterLinkBlock& block = Link();
    // Stored before ReportShown, so whoever sees that flag set also finds the dialog.
    InterlockedExchange(reinterpret_cast<LONG volatile*>(&block.ErrorDialog), static_cast<LONG>(HandleValue(dialog)));
    InterlockedExchange(&block.ReportShown, 1);
    if (ShownEvent != nullptr) {
        SetEvent(ShownEvent);
    }
}

bool ReportShown() {
    return Link().ReportShown != 0;
}

HWND ShownErrorDialog() {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(Link().ErrorDialog));
}

void PublishReportFile(HANDLE file, const char* path) {
    ReporterLinkBlock& block = Link();
    // The path goes in before the handle: a non-zero ReportFile means the path is complete.
    lstrcpynA(block.ReportFilePath, path, sizeof block.ReportFilePath);
    InterlockedExchange(reinterpret_cast<LONG volatile*>(&block.ReportFile), static_cast<LONG>(HandleValue(file)));
}

// GCC 12 takes the FS-relative read inside NtCurrentTeb for an array access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
bool CallerHoldsLoaderLock() {
    // PEB.LoaderLock, at the same place on every 32-bit Windows and on Wine.
    constexpr size_t LoaderLockOffset = 0xA0;
    const BYTE* peb = reinterpret_cast<const BYTE*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const auto* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + LoaderLockOffset);
    // OwningThread holds a thread id, not a handle. Reading it without the lock is enough, as only
    // the calling thread could have put its own id there.
    return lock != nullptr && reinterpret_cast<UINT_PTR>(lock->OwningThread) == GetCurrentThreadId();
}
#pragma GCC diagnostic pop

void AttachReporterLink(ReporterLinkBlock* block) {
    Shared = block;
}
