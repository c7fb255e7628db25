#include "crash_reporter.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

#include "crash_guard_state.h"
#include "crash_report.h"
#include "crash_report_file.h"
#include "error_dialog.h"
#include "reporter_link.h"
#include "symbol_handler.h"

namespace {

// How often the reporter looks at the in-process guard's progress.
constexpr DWORD ProgressLookMs = 200;
constexpr int ThreadRoom = 1024;

HANDLE Duplicated(HANDLE process, DWORD value) {
    HANDLE own = nullptr;
    if (value == 0 ||
        !DuplicateHandle(process, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value)), GetCurrentProcess(), &own, 0,
                         FALSE, DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return own;
}

struct StoppedThreads {
    HANDLE Threads[ThreadRoom];
    int Count;
};

// Every thread of the failed process stops where it is: nothing of it runs
// on, and nothing it does can show a second report.
void StopThreadsOf(DWORD processId, StoppedThreads& stopped) {
    stopped.Count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId || stopped.Count == ThreadRoom) {
            continue;
        }
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread != nullptr && SuspendThread(thread) != static_cast<DWORD>(-1)) {
            stopped.Threads[stopped.Count++] = thread;
        } else if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

void ResumeThreads(StoppedThreads& stopped) {
    for (int i = 0; i < stopped.Count; ++i) {
        ResumeThread(stopped.Threads[i]);
        CloseHandle(stopped.Threads[i]);
    }
    stopped.Count = 0;
}

StoppedThreads Stopped;

DWORD WINAPI SetUpSymbols(void*) {
    InitSymbolHandler();
    return 0;
}

// The symbol handler's set-up, on a thread of its own. Its progress is its
// run on the processor, which a loaded machine slows but never stops: it is
// given up once it has not run at all for the guard's one bound (a
// SymInitialize that waits for good), and the report then goes without its
// call stack, saying why.
void SetUpSymbolsOrGiveUp() {
    HANDLE setUp = CreateThread(nullptr, 0, SetUpSymbols, nullptr, 0, nullptr);
    if (setUp == nullptr) {
        InitSymbolHandler();
        return;
    }
    StallWatch run(ThreadRunTime(setUp));
    while (WaitForSingleObject(setUp, ProgressLookMs) == WAIT_TIMEOUT) {
        if (run.Stalled(ThreadRunTime(setUp))) {
            CurrentReport().WithoutSymbols = true;
            break;
        }
    }
    CloseHandle(setUp);
}

// The report of the failure in the block, read from the failed process, and
// the error dialog, whose Quit ends that process with the failure's code.
void TakeOver(HANDLE process, const ReporterLinkBlock& block) {
    CrashGuardState.ProcessHandle = process;
    CrashGuardState.InstanceHandle = GetModuleHandleW(nullptr);
    CurrentReport().ProcessId = block.ProcessId;
    CurrentReport().Thread = OpenThread(THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION | THREAD_SUSPEND_RESUME, FALSE,
                                     block.ThreadId);
    CurrentReport().ThreadId = block.ThreadId;
    CurrentReport().NoExceptionRecord = block.NoExceptionRecord != 0;
    CurrentReport().ThreadEnded = block.ThreadEnded != 0;
    if (HANDLE file = Duplicated(process, block.ReportFile)) {
        AdoptReportFile(file, block.ReportFilePath);
    }
    SetUpSymbolsOrGiveUp();

    EXCEPTION_RECORD record;
    CONTEXT context;
    memcpy(&record, &block.Record, sizeof record);
    memcpy(&context, &block.Context, sizeof context);
    EXCEPTION_POINTERS pointers = {&record, &context};
    char message[LinkMessageSize];
    lstrcpynA(message, block.Message, sizeof message);
    ShowErrorDialogHere(&pointers, message, block.ExitCode);
    // Whichever way the dialog ended, the failed process does not go on.
    TerminateProcess(process, block.ExitCode);
}

// Process ids come round again (under Wine, once its table of them is full):
// a guarded process that ended before its reporter got this far may have left
// its id to another process. The one that started this reporter was made
// before it.
bool MadeBeforeThisProcess(HANDLE process) {
    FILETIME made, ownMade, exited, kernel, user;
    return GetProcessTimes(process, &made, &exited, &kernel, &user) &&
           GetProcessTimes(GetCurrentProcess(), &ownMade, &exited, &kernel, &user) &&
           CompareFileTime(&made, &ownMade) <= 0;
}

LONG WINAPI EndReporter(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

const char* CrashReporterArguments(const char* commandLine) {
    const char* option = strstr(commandLine, CrashReporterOption);
    if (option == nullptr || option == commandLine || option[-1] != ' ') {
        return nullptr;
    }
    return option + sizeof CrashReporterOption - 1;
}

int RunCrashReporter(const char* arguments) {
    // A fault of the reporter's own ends it quietly, never in a system dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndReporter);
    unsigned long processId = 0;
    unsigned long linkValue = 0;
    if (sscanf(arguments, "%lu %lu", &processId, &linkValue) != 2) {
        return 2;
    }
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (process == nullptr || !MadeBeforeThisProcess(process)) {
        return 1;
    }
    HANDLE mapping = Duplicated(process, linkValue);
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                                    sizeof(ReporterLinkBlock))
                                    : nullptr;
    if (view == nullptr) {
        return 1;
    }
    auto* block = static_cast<ReporterLinkBlock*>(view);
    AttachReporterLink(block);
    HANDLE failure = Duplicated(process, block->FailureEvent);
    HANDLE shown = Duplicated(process, block->ShownEvent);
    HANDLE takeOver = Duplicated(process, block->TakeOverEvent);
    if (failure == nullptr || shown == nullptr || takeOver == nullptr) {
        return 1;
    }
    // The report goes to the failed process's standard output, as its own would.
    SetStdHandle(STD_OUTPUT_HANDLE, Duplicated(process, block->StandardOutput));

    HANDLE untilFailure[2] = {failure, process};
    if (WaitForMultipleObjects(2, untilFailure, FALSE, INFINITE) != WAIT_OBJECT_0) {
        return 0;  // the process ended without a failure
    }
    GuardProgressWatch progress;
    for (;;) {
        HANDLE events[3] = {shown, process, takeOver};
        DWORD which = WaitForMultipleObjects(3, events, FALSE, ProgressLookMs);
        if (which == WAIT_OBJECT_0 + 2) {
            break;
        }
        if (which != WAIT_TIMEOUT) {
            // Shown in the process itself (its dialog ends it), or ended.
            WaitForSingleObject(process, INFINITE);
            return 0;
        }
        if (progress.Stalled()) {
            break;
        }
    }
    StopThreadsOf(processId, Stopped);
    if (WaitForSingleObject(shown, 0) == WAIT_OBJECT_0) {
        // It was shown at the last moment after all.
        ResumeThreads(Stopped);
        WaitForSingleObject(process, INFINITE);
        return 0;
    }
    InterlockedExchange(&block->TakenOver, 1);
    TakeOver(process, *block);
    return 0;
}
