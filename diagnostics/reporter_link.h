// The link between a guarded process and its crash reporter (the same
// executable, started with --crash-reporter by the guard's thread as soon as
// the guard is armed, beside the user interface's start).
//
// The link is one block of shared memory made when the guard is armed, so
// that a failing thread can hand its failure over with nothing but copies into
// memory that is already there and one SetEvent: no heap, no loader, whatever
// locks the process holds. The in-process guard reports the failure as before
// and notes each step it makes; the reporter stands down when the report is
// shown, and takes over when the in-process guard cannot finish: at once when
// the failing thread holds the loader lock, otherwise once the guard has made
// no progress for InProcessStallMs. Taking over, it stops every thread of the
// failed process, reads the failure from outside (memory, modules, symbols
// through dbghelp on the process's handle), writes the same report to the same
// file and standard output, shows the same error dialog and ends the process
// with the exception code.
//
// This is the capture layer's bottom: it knows nothing of reports or windows.
#pragma once

#include <windows.h>

// The one bound of the guard: how long the in-process guard may go without any
// progress (a report line, a step of its own; inside the symbol handler's
// set-up, which notes none, its thread's run on the processor) before it
// counts as stuck, on a lock that a failed thread holds, say. It decides who
// shows the report (either shows the whole of it), and, in the reporter, whose
// own set-up of the symbol handler is given up once it has not run at all for
// as long, whether the report has its call stack (without it, one line says
// why). A set-up takes about 2 s under Wine (3.5 s from the reporter).
constexpr DWORD InProcessStallMs = 20000;

constexpr int LinkMessageSize = 1024;
constexpr int LinkReportFilePathSize = 1040;
constexpr LONG LinkOtherFailureRoom = 8;

struct LinkedOtherFailure {
    DWORD ThreadId;
    DWORD Code;
    LONG volatile Filled;
};

// The block, the same bytes in both processes. Handles are the guarded
// process's values, which the reporter duplicates.
struct ReporterLinkBlock {
    DWORD ProcessId;      // the guarded process
    DWORD FailureEvent;   // set once the failure below is filled
    DWORD ShownEvent;     // set when the in-process guard shows the report
    DWORD TakeOverEvent;  // set when the in-process guard knows it cannot finish
    DWORD StandardOutput;
    LONG volatile Progress;  // bumped by the in-process guard at every step
    // The first failure, copied by the failing thread.
    LONG volatile Failed;
    DWORD ThreadId;
    DWORD ExitCode;
    LONG NoExceptionRecord;
    LONG ThreadEnded;  // the failing thread is gone: it has no registers or stack to show
    char Message[LinkMessageSize];
    EXCEPTION_RECORD Record;
    CONTEXT Context;
    // Failures of other threads while the first one is reported.
    LONG volatile OtherFailureCount;
    LinkedOtherFailure OtherFailures[LinkOtherFailureRoom];
    // The report file once the in-process guard opened it (0: not yet).
    DWORD ReportFile;
    char ReportFilePath[LinkReportFilePathSize];
    LONG volatile TakenOver;  // the reporter shows the failure
    // The guard's own thread, and whether it is setting up the symbol handler,
    // the one step that notes no progress of its own.
    DWORD GuardThreadId;
    LONG volatile SettingUpSymbols;
    // The error dialog that shows the report (a window of the process that shows it).
    DWORD volatile ErrorDialog;
    LONG volatile ReportShown;
};

// The block in this process: the shared one once CreateReporterLink made it,
// else one of the process's own (no reporter can then see it).
ReporterLinkBlock& Link();

// In the guarded process, when the guard is armed: the block and its events.
bool CreateReporterLink();
// On the guard's thread, first thing: starts the reporter.
void StartCrashReporter();
// True while a reporter waits on the link.
bool CrashReporterRunning();

// The first failing thread: copies the failure into the block and wakes the
// reporter. Only copies and kernel calls that take no lock of the process.
// The failure is the calling thread's, or, for a thread that has ended, that
// of threadId (threadEnded).
void HandFailureToReporter(const EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode,
                           bool noExceptionRecord, DWORD threadId = 0, bool threadEnded = false);
// The in-process guard cannot finish (the failing thread holds the loader lock).
void AskReporterToTakeOver();
// A step of the in-process guard; the reporter watches for them.
void NoteGuardProgress();
// The guard's thread, made, and inside the symbol handler's set-up or out of it.
void NoteGuardThread(DWORD threadId);
void NoteSettingUpSymbols(bool inside);
// The guard's one rule for being stuck: Stalled(reading) is true once the
// readings it is given (a count of steps, a thread's time on the processor)
// have stayed the same for InProcessStallMs since the first one.
class StallWatch {
public:
    explicit StallWatch(ULONGLONG first);
    bool Stalled(ULONGLONG reading);

private:
    ULONGLONG seen_;
    DWORD since_;
};

// Watches those steps from its making: Stalled() is true once the guard has
// made none for InProcessStallMs. Inside the symbol handler's set-up, which
// notes none, the guard's thread running on the processor counts as progress:
// a loaded machine slows that set-up, a lock that a failed thread holds stops it.
class GuardProgressWatch {
public:
    GuardProgressWatch();
    bool Stalled();

private:
    StallWatch steps_;
    StallWatch setUpRun_;
};

// Time the thread has run on the processor, in 100 ns units (0 when unknown).
ULONGLONG ThreadRunTime(HANDLE thread);
// The error dialog shows the report: the failing thread and the reporter
// stop waiting for it, and later failures are posted to the dialog.
void MarkReportShown(HWND dialog);
bool ReportShown();
HWND ShownErrorDialog();
// The report file as the in-process guard opened it, for a reporter that takes over.
void PublishReportFile(HANDLE file, const char* path);

// True when the calling thread holds the loader lock.
bool CallerHoldsLoaderLock();

// The option that starts the reporter's role, and its arguments in the block:
// "--crash-reporter PID LINK", LINK the mapping's handle in process PID.
constexpr char CrashReporterOption[] = "--crash-reporter";

// In the reporter: the failed process's block, mapped into the reporter.
void AttachReporterLink(ReporterLinkBlock* block);
