// The crash guard in a real child process: the driver starts the target with
// its standard output on a pipe, waits for its window, injects a fault from
// outside (or asks the target for one of its own), then checks the error dialog,
// the report it shows, the same report on standard output, and the exit code.
//
//   diagnostics_fault_test.exe [gtest flags] [--target=PATH.exe] [--caption=TEXT]
//
// Without options it drives crash_target.exe ("Crash target"). Pointed at
// another program (for instance Quillor.exe, caption "Quillor"), the rows that
// need crash_target's private messages are skipped.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "crash_target_messages.h"
#include "executable_debug_info.h"

namespace {

std::string TargetPath = CRASH_TARGET_PATH;
std::string TargetCaption = CrashTargetCaption;
// Cleared by main when the options point at another program. It decides whether rows that need
// private messages run and which call-stack parts are expected.
bool TargetIsCrashTarget = true;

constexpr DWORD WindowWaitMs = 30000;
constexpr DWORD ExitWaitMs = 30000;
// A guard that is stuck is taken over by the reporter after 20 s without
// progress; on a loaded machine the reporter's symbol set-up takes long too.
constexpr DWORD DialogWaitMs = 120000;
constexpr DWORD RetryWaitMs = 15000;  // the report waits for the symbol handler's set-up
constexpr DWORD MessageWaitMs = 5000;

// The report is searched for the path as literal text, so a path given with forward slashes has to
// be brought to the backslash form first.
std::string WindowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// The child, its standard output collected by a reader thread. A child that is
// still running when the object goes is terminated: a failed run leaves nothing.
class ChildProcess {
public:
    // The lock guards output_, which the reader thread appends to while the test thread copies it.
    ChildProcess() { InitializeCriticalSection(&lock_); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (info_.hProcess != nullptr) {
            // The order matters: once the child has ended, its end of the pipe is gone and the
            // reader's ReadFile fails, so the reader can finish. Only then are the read handle and
            // the lock, which the reader uses, taken away.
            if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(info_.hProcess, 99);
                WaitForSingleObject(info_.hProcess, 10000);
            }
            CloseHandle(info_.hThread);
            CloseHandle(info_.hProcess);
        }
        if (reader_ != nullptr) {
            WaitForSingleObject(reader_, 10000);
            CloseHandle(reader_);
        }
        if (readEnd_ != nullptr) {
            CloseHandle(readEnd_);
        }
        DeleteCriticalSection(&lock_);
    }

    bool Start(const std::string& exe, const char* arguments = nullptr, DWORD creationFlags = 0) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd_, &writeEnd, &inherit, 1 << 16)) {
            return false;
        }
        SetHandleInformation(readEnd_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        std::string commandLine = "\"" + exe + "\"";
        if (arguments != nullptr) {
            commandLine += std::string(" ") + arguments;
        }
        BOOL started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, creationFlags, nullptr,
                                      nullptr, &startup, &info_);
        CloseHandle(writeEnd);
        if (!started) {
            info_ = {};
            return false;
        }
        reader_ = CreateThread(nullptr, 0, &ChildProcess::ReadOutput, this, 0, nullptr);
        return reader_ != nullptr;
    }

    // A child started with CREATE_SUSPENDED runs from here.
    bool Resume() { return ResumeThread(info_.hThread) != static_cast<DWORD>(-1); }

    DWORD Id() const { return info_.dwProcessId; }
    HANDLE Process() const { return info_.hProcess; }
    bool Exited() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0; }

    // The exit code, or STILL_ACTIVE when the child did not end in time.
    DWORD WaitForExit(DWORD ms) {
        if (WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) {
            return STILL_ACTIVE;
        }
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        // The process can be gone while its last output is still in the pipe. Waiting for the
        // reader lets a following Output() return the complete text.
        WaitForSingleObject(reader_, 10000);
        return code;
    }

    // Returns a copy made under the lock, so the caller can search it while the reader goes on
    // appending.
    std::string Output() {
        EnterCriticalSection(&lock_);
        std::string copy = output_;
        LeaveCriticalSection(&lock_);
        return copy;
    }

    bool WaitForOutput(const std::string& text, DWORD ms) {
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x00000010 is 32 ms.
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50)) {
            if (Output().find(text) != std::string::npos) {
                return true;
            }
        }
        // One more look, for text that arrived during the last sleep.
        return Output().find(text) != std::string::npos;
    }

private:
    // Static because CreateThread takes a plain function; the object comes in as the parameter.
    // The blocking ReadFile runs outside the lock, so Output() waits at most for one append. The
    // loop ends when the pipe is broken, that is when no write handle is left.
    static DWORD WINAPI ReadOutput(void* self) {
        auto* child = static_cast<ChildProcess*>(self);
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(child->readEnd_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            EnterCriticalSection(&child->lock_);
            child->output_.append(chunk, got);
            LeaveCriticalSection(&child->lock_);
        }
        return 0;
    }

    PROCESS_INFORMATION info_ = {};
    HANDLE readEnd_ = nullptr;
    HANDLE reader_ = nullptr;
    CRITICAL_SECTION lock_;
    std::string output_;
};

// The child and the processes it started: its crash reporter shows the error
// dialog when the child's own guard cannot finish.
// Process ids come round again soon under Wine: a process that names the
// child as its parent counts only when it started after the child.
ULONGLONG StartTime(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    FILETIME created = {}, exited, kernel, user;
    if (process == nullptr) {
        return 0;
    }
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::vector<DWORD> ProcessFamily(DWORD id) {
    std::vector<DWORD> family = {id};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return family;
    }
    const ULONGLONG childStart = StartTime(id);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID == id && entry.th32ProcessID != id && childStart != 0 &&
            StartTime(entry.th32ProcessID) >= childStart) {
            family.push_back(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return family;
}

struct WindowSearch {
    std::vector<DWORD> Processes;
    const char* Caption;
    HWND Found;  // the first
    int Count;
    bool HiddenToo = false;  // also windows not (yet) shown
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[256] = "";
    if (std::find(search->Processes.begin(), search->Processes.end(), owner) != search->Processes.end() &&
        (search->HiddenToo || IsWindowVisible(window)) &&
        GetWindowTextA(window, caption, sizeof caption) > 0 && strcmp(caption, search->Caption) == 0) {
        if (search->Found == nullptr) {
            search->Found = window;
        }
        ++search->Count;
    }
    return TRUE;
}

WindowSearch FindWindows(ChildProcess& child, const char* caption, bool hiddenToo = false) {
    WindowSearch search = {ProcessFamily(child.Id()), caption, nullptr, 0, hiddenToo};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

// A visible top-level window of the child with that caption (or one not shown
// yet, hiddenToo), or null in time.
HWND WaitForWindow(ChildProcess& child, const char* caption, DWORD ms = WindowWaitMs, bool hiddenToo = false) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50)) {
        if (HWND found = FindWindows(child, caption, hiddenToo).Found) {
            return found;
        }
        if (child.Exited()) {
            return nullptr;
        }
    }
    return nullptr;
}

// Reads the text of a control in another process, which GetWindowText cannot do, by sending the
// messages itself. The time limit keeps a hung target from hanging the driver; "<no answer>" then
// fails the comparison it is used in.
std::string ControlText(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, MessageWaitMs, &length)) {
        return "<no answer>";
    }
    // WM_GETTEXT counts the terminating null in the buffer size but not in its result. For a
    // length of 5 the buffer holds 7, so up to 6 characters fit; text that grows further between
    // the two messages is cut.
    std::vector<char> text(length + 2, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, MessageWaitMs, &copied)) {
        return "<no answer>";
    }
    return std::string(text.data(), copied);
}

// The pieces of every "<< Exception Start >>" ... "<< Exception End >>" pair, joined.
std::string ReportFromOutput(const std::string& output, std::string& problem) {
    static const std::string start = "<< Exception Start >>\n";
    static const std::string end = "<< Exception End >>\n";
    std::string report;
    size_t at = 0;
    while ((at = output.find(start, at)) != std::string::npos) {
        size_t pieceStart = at + start.size();
        size_t pieceEnd = output.find(end, pieceStart);
        if (pieceEnd == std::string::npos) {
            problem = "a piece without its end marker";
            break;
        }
        report += output.substr(pieceStart, pieceEnd - pieceStart);
        at = pieceEnd + end.size();
    }
    // A report that the failed process began and its reporter took over is
    // echoed twice: the reporter's, the last, is the whole one.
    size_t last = report.rfind("---- Quillor Log File ----\r\n");
    return last == std::string::npos ? report : report.substr(last);
}

enum class Fault { UiThreadJumpToZero, OtherThreadJumpToZero, TwoThreadsJumpToZero, OwnCodeNullWrite, FailAtStart,
                   FilterChangeThenOtherThread, FileDialogThenFilterChange, RuntimeCheck, CallNull, NoReturnCall,
                   UiThreadRecursion, OtherThreadRecursion, DeepStack, LoopingFrames, UnreadableHeaders,
                   UncaughtThrow, Abort, PureVirtual, ManyThreadsJumpToZero, AtExitHandler,
                   StaticDestructor, PaintFault, HeapLockedElsewhere, HeapLockedAtStart, HeapCorruption,
                   LoaderLockHeld, UiThreadOverflowWithoutFrames, TlsCallbackFault, DllMainFault };
enum class Close { Quit, Escape };

// How much of the report a row expects: registers and call stack, or neither.
// NoCallStack: registers, raw stack and modules, but one line in place of the call stack.
enum ReportDetail : int { CutReport = 0, FullReport = 1, NoCallStack = 2 };

struct FaultCase {
    const char* Name;
    Fault Kind;
    Close CloseBy;
    const char* MessageLine;
    bool NeedsCrashTarget;
    std::vector<std::string> Expected;      // lines or parts of lines the report must hold
    std::vector<std::string> TargetFrames;  // further call-stack parts when the target is crash_target
    DWORD ExitCode = EXCEPTION_ACCESS_VIOLATION;
    const char* FirstLine = "Exception code: C0000005 (ACCESS VIOLATION) ";  // after the banner
    int Detail = FullReport;
    std::vector<std::pair<std::string, int>> CallLines = {};  // a caller's frame and its call's line in crash_target.cpp
    int MostStackLines = -1;                             // -1: any number
    bool WindowDisabled = true;                          // false: its thread cannot answer (exhausted stack)
    const char* LaterText = nullptr;                     // text the shown report gets once the dialog is up
    int Tries = 1;                                       // rows of concurrent failures run more than once
    const char* StandInDbghelp = nullptr;                // a broken dbghelp.dll (lacking, failing)
    bool UiThreadStops = false;                          // checked: the failed UI thread runs nothing more
    // The system may end the failing UI thread before any handler runs (Wine,
    // for an overflow that leaves no room): the guard then reports the ended
    // thread, with no record, registers or stack, and the same exit code.
    bool ThreadMayEnd = false;
};

const char EndedUiThreadMessage[] = "The user-interface thread ended unexpectedly (exit code ";

// A row whose failure the process itself cannot show: its reporter stops the
// process and shows it, so its window stays as it was but runs nothing more.
FaultCase ShownByTheReporter(FaultCase row) {
    row.WindowDisabled = false;
    row.UiThreadStops = true;
    return row;
}

// A row run by a copy of the target whose AppDLLs holds a broken dbghelp.dll.
FaultCase WithBrokenDbghelp(FaultCase row, const char* kind) {
    row.StandInDbghelp = kind;
    row.Detail = NoCallStack;
    return row;
}

// The copy's name. Wine loads its own dbghelp in place of a file of that name
// unless the program's settings say otherwise: they are the throw-away
// prefix's, for this name only, and stay (each run sets the same).
constexpr char BrokenDbghelpTarget[] = "broken_dbghelp_target.exe";

bool LoadDbghelpFromItsFile() {
    const std::string key = std::string("Software\\Wine\\AppDefaults\\") + BrokenDbghelpTarget + "\\DllOverrides";
    static const char native[] = "native";
    return RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "dbghelp", REG_SZ, native, sizeof native) == ERROR_SUCCESS;
}

// The copy of the target, in a folder of the test's own, removed at the end.
class TargetCopy {
public:
    ~TargetCopy() {
        if (!folder_.empty()) {
            DeleteFileA((folder_ + "\\AppDLLs\\dbghelp.dll").c_str());
            RemoveDirectoryA((folder_ + "\\AppDLLs").c_str());
            DeleteFileA((folder_ + "\\" + BrokenDbghelpTarget).c_str());
            RemoveDirectoryA(folder_.c_str());
        }
    }
    // The copy's path, or the empty text when it cannot be made.
    std::string Make(const std::string& target, const char* kind) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%squillor-dbghelp-%s-%lu", temp, kind, GetCurrentProcessId());
        folder_ = name;
        std::string dbghelp = WindowsPath(std::string(STAND_IN_DBGHELP_DIR) + "/dbghelp-" + kind + "/dbghelp.dll");
        // A folder of the same name may be left by a driver that was stopped
        // (Wine hands process ids out again): its files are overwritten.
        auto made = [](const std::string& path) {
            return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
        };
        if (!made(folder_) || !made(folder_ + "\\AppDLLs") ||
            !CopyFileA(target.c_str(), (folder_ + "\\" + BrokenDbghelpTarget).c_str(), FALSE) ||
            !CopyFileA(dbghelp.c_str(), (folder_ + "\\AppDLLs\\dbghelp.dll").c_str(), FALSE)) {
            return "";
        }
        return folder_ + "\\" + BrokenDbghelpTarget;
    }

private:
    std::string folder_;
};

// Threads that fail while the first failure is shown.
constexpr int ManyThreads = 12;

// GoogleTest prints a row through this operator, so messages show its name instead of a dump of
// its bytes.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.Name;
}

// Sends the user-interface thread of window to address 0 while it waits for
// messages in its own loop; returns its stack pointer at that moment (0 when
// the thread could not be reached). Caught anywhere else (inside a window
// procedure that a sent message runs, say) the fault would be real but its
// stack would not lead back to the loop, and Wine now and then drops a context
// changed in the middle of its start-up. So the thread is looked at a few
// times, each time after it has answered a message and gone back to waiting:
// its wait is where the stack is highest, and the jump is made there.
DWORD InjectJumpOnUiThread(HWND window, DWORD target) {
    DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
    EXPECT_NE(thread, nullptr);
    if (thread == nullptr) {
        return 0;
    }
    DWORD waitEsp = 0;
    int seenAtWait = 0;
    DWORD injectedEsp = 0;
    for (int look = 0; look < 40 && injectedEsp == 0; ++look) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, WindowWaitMs, &ignored);
        if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
            ADD_FAILURE() << "cannot suspend the user-interface thread, error " << GetLastError();
            break;
        }
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_FULL;
        if (!GetThreadContext(thread, &context)) {
            ADD_FAILURE() << "cannot read the user-interface thread's context, error " << GetLastError();
            ResumeThread(thread);
            break;
        }
        if (context.Esp > waitEsp) {
            waitEsp = context.Esp;
            seenAtWait = 0;
        }
        if (context.Esp == waitEsp) {
            ++seenAtWait;
        }
        // Twice at the highest place seen, or at the last look whatever it was.
        if ((context.Esp == waitEsp && seenAtWait >= 2) || look == 39) {
            context.Eip = target;
            if (target != 0) {
                // High in a page, below where it waited: no page is skipped.
                context.Esp = (context.Esp & ~0xFFFu) - 0x100;
            }
            EXPECT_TRUE(SetThreadContext(thread, &context));
            injectedEsp = context.Esp;
        }
        ResumeThread(thread);
    }
    CloseHandle(thread);
    PostMessageA(window, WM_NULL, 0, 0);
    return injectedEsp;
}

// Code in the child that exhausts its stack without frame pointers, as
// optimised code does: sub esp, 0x1000; call itself. It lies in no module.
// Each call writes 4 bytes further into the next page; started low in a page,
// it would skip one, perhaps the stack's guard page, and fault below it with
// no stack left to report on (what no handler inside the thread can report).
DWORD PlaceOverflowWithoutFrames(ChildProcess& child) {
    static const BYTE code[] = {0x81, 0xEC, 0x00, 0x10, 0x00, 0x00, 0xE8, 0xF5, 0xFF, 0xFF, 0xFF};
    void* at = VirtualAllocEx(child.Process(), nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    SIZE_T written = 0;
    if (at == nullptr || !WriteProcessMemory(child.Process(), at, code, sizeof code, &written) ||
        written != sizeof code) {
        ADD_FAILURE() << "cannot place the code in the child, error " << GetLastError();
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(at));
}

// Whether the user-interface thread took the jump: a thread that faulted is
// inside the exception's dispatch and the guard, its stack well below where it
// waited for messages; one whose changed context Wine dropped waits there again.
bool UiThreadTookTheJump(HWND window, DWORD injectedEsp) {
    DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threadId);
    if (thread == nullptr) {
        return true;  // gone: it did fault, and the process is ending
    }
    bool took = true;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        CONTEXT context = {};
        context.ContextFlags = CONTEXT_CONTROL;
        if (GetThreadContext(thread, &context)) {
            // An exception record and context alone take more than 1 KB of stack.
            took = context.Esp + 0x400 < injectedEsp;
        }
        ResumeThread(thread);
    }
    CloseHandle(thread);
    return took;
}

void InjectJumpToZeroOnNewThread(ChildProcess& child) {
    // The start address is null, so the new thread fails as soon as it begins to run. Closing the
    // handle below does not end the thread.
    HANDLE thread = CreateRemoteThread(child.Process(), nullptr, 0, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
}

void AskForFilterChange(ChildProcess& child, HWND window) {
    PostMessageA(window, CrashTargetChangeFilter, 0, 0);
    // Waits for the fixed beginning of the line, whatever values follow, so that a wrong return
    // value is reported with the output instead of as a time-out.
    ASSERT_TRUE(child.WaitForOutput("filter change returned ", WindowWaitMs)) << child.Output();
    EXPECT_NE(child.Output().find("filter change returned 00000000 00000000\n"), std::string::npos)
        << "SetUnhandledExceptionFilter after the lock returns null: " << child.Output();
}

// Ties a fault to the private message, and its wParam, that makes crash_target commit it.
struct PostedFault {
    Fault Kind;
    UINT Message;
    WPARAM Parameter;
};

const PostedFault PostedFaults[] = {
    {Fault::OwnCodeNullWrite, CrashTargetWriteNull, 0},
    {Fault::RuntimeCheck, CrashTargetRuntimeCheck, 0},
    {Fault::CallNull, CrashTargetCallNull, 0},
    {Fault::NoReturnCall, CrashTargetNoReturnCall, 0},
    {Fault::UiThreadRecursion, CrashTargetRecurse, 0},
    {Fault::OtherThreadRecursion, CrashTargetRecurseOnThread, 0},
    {Fault::DeepStack, CrashTargetDeepStack, 3000},
    {Fault::LoopingFrames, CrashTargetLoopingFrames, 0},
    {Fault::UnreadableHeaders, CrashTargetUnreadableHeaders, 0},
    {Fault::UncaughtThrow, CrashTargetThrow, 0},
    {Fault::Abort, CrashTargetAbort, 0},
    {Fault::PureVirtual, CrashTargetPureVirtual, 0},
    {Fault::PaintFault, CrashTargetPaintFault, 0},
    {Fault::HeapLockedElsewhere, CrashTargetFaultWhileHeapLocked, 0},
    {Fault::HeapCorruption, CrashTargetCorruptHeap, 0},
    {Fault::LoaderLockHeld, CrashTargetFaultHoldingLoaderLock, 0},
    {Fault::TlsCallbackFault, CrashTargetTlsCallbackFault, 0},
    {Fault::DllMainFault, CrashTargetDllMainFault, 0},
};

// The other failures the shown report accounts for: the listed lines and the
// counts of the ones beyond them.
int OtherFailuresAccountedFor(const std::string& report) {
    int count = 0;
    for (size_t at = 0; (at = report.find("\r\nAnother thread also failed: ", at)) != std::string::npos; at += 2) {
        ++count;
    }
    static const std::string beyond = " more threads also failed (not listed)\r\n";
    for (size_t at = 0; (at = report.find(beyond, at)) != std::string::npos; at += beyond.size()) {
        size_t start = report.rfind("\r\n", at);
        count += atoi(report.c_str() + (start == std::string::npos ? 0 : start + 2));
    }
    return count;
}

// A folder of the test's own that the child takes as LOCALAPPDATA, so that its
// crash report lands there; removed with everything in it at the end.
class ReportFolder {
public:
    ReportFolder() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        static LONG count;
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%squillor-reports-%lu-%ld", temp, GetCurrentProcessId(),
                 InterlockedIncrement(&count));
        path_ = name;
        // A driver that was stopped before it cleaned up leaves its folder,
        // and Wine hands process ids out again.
        Remove();
        CreateDirectoryA(path_.c_str(), nullptr);
        SetEnvironmentVariableA("LOCALAPPDATA", path_.c_str());
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;
    ~ReportFolder() {
        SetEnvironmentVariableA("LOCALAPPDATA", nullptr);
        Remove();
    }

    const std::string& Path() const { return path_; }
    std::string Reports() const { return path_ + "\\Quillor\\Crash Reports"; }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((Reports() + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names.push_back(found.cFileName);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }

    std::string Read(const std::string& name) const {
        std::string text;
        HANDLE file = CreateFileA((Reports() + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return "<cannot open>";
        }
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            text.append(chunk, got);
        }
        CloseHandle(file);
        return text;
    }

private:
    void Remove() const {
        for (const std::string& file : Files()) {
            DeleteFileA((Reports() + "\\" + file).c_str());
        }
        RemoveDirectoryA(Reports().c_str());
        RemoveDirectoryA((path_ + "\\Quillor").c_str());
        RemoveDirectoryA(path_.c_str());
    }

    std::string path_;
};

// The report on disk: one file, named by date, time and the child's process
// id, holding what standard output carried; the report names it.
void ExpectReportFile(const ReportFolder& folder, DWORD childId, const std::string& echoed) {
    std::vector<std::string> files = folder.Files();
    ASSERT_EQ(files.size(), 1u) << "one report file in " << folder.Reports();
    const std::string& name = files[0];
    const std::string ending = "_pid" + std::to_string(childId) + ".txt";
    ASSERT_GE(name.size(), ending.size());
    EXPECT_EQ(name.substr(name.size() - ending.size()), ending) << name;
    // 2026-12-19_001507_pid1234.txt
    EXPECT_EQ(name.size(), 17 + ending.size()) << name;
    EXPECT_EQ(name[4], '-');
    EXPECT_EQ(name[7], '-');
    EXPECT_EQ(name[10], '_');
    EXPECT_EQ(folder.Read(name), echoed) << "the file holds the whole report";
    EXPECT_NE(echoed.find("\r\nThis report is saved in " + folder.Reports() + "\\" + name + "\r\n"),
              std::string::npos)
        << echoed;
}

class GuardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(GuardFaults, ReportDialogAndExitCode) {
    const FaultCase& c = GetParam();
    if (c.NeedsCrashTarget && !TargetIsCrashTarget) {
        GTEST_SKIP() << "needs crash_target.exe's private messages";
    }
    ReportFolder reports;
    TargetCopy copy;
    std::string target = TargetPath;
    if (c.StandInDbghelp != nullptr) {
        target = copy.Make(TargetPath, c.StandInDbghelp);
        ASSERT_NE(target, "") << "cannot copy the target, error " << GetLastError();
    }
    ChildProcess child;
    if (c.StandInDbghelp != nullptr) {
        ASSERT_TRUE(LoadDbghelpFromItsFile());
    }
    const char* arguments = c.Kind == Fault::FailAtStart        ? CrashTargetFailAtStart
                            : c.Kind == Fault::HeapLockedAtStart ? CrashTargetFailHeapLockedAtStart
                            : c.Kind == Fault::AtExitHandler    ? CrashTargetFailInAtExit
                            : c.Kind == Fault::StaticDestructor ? CrashTargetFailInStaticDestructor
                                                                : nullptr;
    ASSERT_TRUE(child.Start(target, arguments))
        << "cannot start " << target << ", error " << GetLastError();
    // A failure before the window shows leaves it made but hidden for good.
    HWND window = WaitForWindow(child, TargetCaption.c_str(), WindowWaitMs, c.Kind == Fault::HeapLockedAtStart);
    ASSERT_NE(window, nullptr) << "no window \"" << TargetCaption << "\"; output: " << child.Output();
    const DWORD uiThreadId = GetWindowThreadProcessId(window, nullptr);

    // A row for the reporter needs it there: it starts beside the window.
    if (c.UiThreadStops && c.Kind != Fault::UiThreadJumpToZero) {
        for (DWORD start = GetTickCount(); ProcessFamily(child.Id()).size() < 2 && GetTickCount() - start < WindowWaitMs;
             Sleep(50)) {
        }
        ASSERT_EQ(ProcessFamily(child.Id()).size(), 2u) << "no crash reporter beside the target";
    }
    DWORD injectedEsp = 0;
    DWORD jumpTarget = 0;
    switch (c.Kind) {
    case Fault::UiThreadJumpToZero:
        injectedEsp = InjectJumpOnUiThread(window, 0);
        break;
    case Fault::UiThreadOverflowWithoutFrames:
        jumpTarget = PlaceOverflowWithoutFrames(child);
        injectedEsp = InjectJumpOnUiThread(window, jumpTarget);
        break;
    case Fault::OtherThreadJumpToZero:
        InjectJumpToZeroOnNewThread(child);
        break;
    case Fault::TwoThreadsJumpToZero:
        InjectJumpToZeroOnNewThread(child);
        InjectJumpToZeroOnNewThread(child);
        break;
    case Fault::ManyThreadsJumpToZero:
        for (int i = 0; i < ManyThreads; ++i) {
            InjectJumpToZeroOnNewThread(child);
        }
        break;
    case Fault::FailAtStart:
    case Fault::HeapLockedAtStart:
        break;
    case Fault::AtExitHandler:
    case Fault::StaticDestructor:
        // The window closes, Run and WinMain return; the failure comes on the way out.
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case Fault::FilterChangeThenOtherThread:
        AskForFilterChange(child, window);
        InjectJumpToZeroOnNewThread(child);
        break;
    case Fault::FileDialogThenFilterChange: {
        PostMessageA(window, CrashTargetOpenFileDialog, 0, 0);
        HWND chooser = WaitForWindow(child, "Open");
        ASSERT_NE(chooser, nullptr) << "no file dialog";
        PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        ASSERT_TRUE(child.WaitForOutput("file dialog closed\n", WindowWaitMs));
        AskForFilterChange(child, window);
        InjectJumpToZeroOnNewThread(child);
        break;
    }
    default:
        // A fault of crash_target's own, asked for by its private message.
        for (const PostedFault& posted : PostedFaults) {
            if (posted.Kind == c.Kind) {
                PostMessageA(window, posted.Message, posted.Parameter, 0);
            }
        }
        break;
    }
    if (HasFatalFailure()) {
        return;
    }

    const bool jumped = c.Kind == Fault::UiThreadJumpToZero || c.Kind == Fault::UiThreadOverflowWithoutFrames;
    HWND dialog = WaitForWindow(child, "Quillor : Error", jumped ? RetryWaitMs : DialogWaitMs);
    for (int attempt = 1; dialog == nullptr && jumped && attempt < 3; ++attempt) {
        // Under Wine a changed context is now and then dropped: inject again,
        // but only then. A thread that did fault is being reported, which on
        // a loaded machine can take longer than the first wait; a second jump
        // into that would test something else.
        if (!UiThreadTookTheJump(window, injectedEsp)) {
            injectedEsp = InjectJumpOnUiThread(window, jumpTarget);
        }
        dialog = WaitForWindow(child, "Quillor : Error", DialogWaitMs);
    }
    ASSERT_NE(dialog, nullptr) << "no error dialog; exit " << child.WaitForExit(0) << "; output: " << child.Output();
    // A thread that built a long report without looking at its queue counts as
    // hung for a moment after its dialog shows: wait until it answers.
    DWORD_PTR answered = 0;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, WindowWaitMs, &answered);
    HWND quit = GetDlgItem(dialog, IDCANCEL);
    HWND debug = GetDlgItem(dialog, IDIGNORE);
    HWND edit = GetDlgItem(dialog, 7);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ControlText(quit), "&Quit");
    EXPECT_EQ(ControlText(debug), "&Debug");
    EXPECT_FALSE(IsWindowEnabled(debug)) << "Debug is disabled without a debugger";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(debug, GWL_STYLE)), 0x58010000u);
    // The focused Quit button may have become the default push button.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(quit, GWL_STYLE)) & ~static_cast<DWORD>(BS_TYPEMASK), 0x50010000u);
    // The edit control trades WS_BORDER for a client edge when it is created.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(edit, GWL_STYLE)) & 0x50301804u, 0x50301804u);
    std::string shown = ControlText(edit);
    for (DWORD start = GetTickCount(); c.LaterText != nullptr && shown.find(c.LaterText) == std::string::npos &&
                                       GetTickCount() - start < WindowWaitMs;
         Sleep(50)) {
        shown = ControlText(edit);
    }
    if (c.Kind == Fault::ManyThreadsJumpToZero) {
        for (DWORD start = GetTickCount();
             OtherFailuresAccountedFor(shown) < ManyThreads - 1 && GetTickCount() - start < DialogWaitMs; Sleep(50)) {
            shown = ControlText(edit);
        }
        EXPECT_EQ(OtherFailuresAccountedFor(shown), ManyThreads - 1) << shown;
    }
    EXPECT_EQ(FindWindows(child, "Quillor : Error").Count, 1) << "one failure, one dialog";

    // While the failure is shown, the program's other windows take no clicks.
    if (c.WindowDisabled) {
        for (DWORD start = GetTickCount(); IsWindowEnabled(window) && GetTickCount() - start < WindowWaitMs;
             Sleep(50)) {
        }
        EXPECT_FALSE(IsWindowEnabled(window)) << "the program's window is disabled under the error dialog";
    }
    // Asked to run more of its code while the failure is shown, the failed
    // thread does nothing: by the process's end it has printed nothing of it.
    const bool checkStop = TargetIsCrashTarget && (c.Kind == Fault::UiThreadJumpToZero || c.UiThreadStops);
    if (checkStop) {
        PostMessageA(window, CrashTargetOpenFileDialog, 0, 0);
    }

    if (c.CloseBy == Close::Quit) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(quit));
    } else {
        PostMessageA(quit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(quit, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    }
    EXPECT_EQ(child.WaitForExit(ExitWaitMs), c.ExitCode) << "the exit code is the failure's";
    if (checkStop) {
        EXPECT_EQ(child.Output().find("file dialog opening\n"), std::string::npos)
            << "the failed thread runs none of its code";
    }

    std::string problem;
    std::string echoed = ReportFromOutput(child.Output(), problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(echoed, shown) << "standard output carries the report the dialog shows";
    ExpectReportFile(reports, child.Id(), echoed);

    const std::string banner = "---- Quillor Log File ----\r\n//=====================================================\r\n";
    const bool threadEnded =
        c.ThreadMayEnd && shown.find(std::string("\r\nMessage :  ") + EndedUiThreadMessage) != std::string::npos;
    if (threadEnded) {
        printf("The user-interface thread ended with no failure handed to the guard; the guard reported its end.\n");
    }
    const std::string firstLine = threadEnded ? "Message :  " : c.FirstLine;
    EXPECT_EQ(shown.rfind(banner + firstLine, 0), 0u) << shown;
    if (firstLine.rfind("Message :  ", 0) == 0) {
        EXPECT_EQ(shown.find("Exception code:"), std::string::npos) << shown;
    }
    if (threadEnded) {
        EXPECT_NE(shown.find(")\r\nError occurred at "), std::string::npos) << shown;
    } else {
        EXPECT_NE(shown.find(std::string("\r\nMessage :  ") + c.MessageLine + "\r\nError occurred at "),
                  std::string::npos)
            << shown;
    }
    const std::string stackHeading = "\r\nCall stack:\r\nAddress   Return    Function            SourceFile\r\n";
    if (threadEnded) {
        // Nothing of the ended thread is left but its id; the process's part is whole.
        EXPECT_EQ(shown.find("\r\nRegisters:"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\r\nRaw stack from ESP "), std::string::npos) << shown;
        EXPECT_NE(shown.find("\r\nCall stack: not available, the thread has ended.\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("\r\nFailing thread id: " + std::to_string(uiThreadId) +
                             "\r\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find("\r\nModules:\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(" " + WindowsPath(TargetPath) + "\r\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\r\nThis exe is using 0 MB"), std::string::npos) << "a figure not read is not shown";
    } else if (c.Detail == FullReport) {
        EXPECT_NE(shown.find("\r\nRegisters:\r\nEAX:"), std::string::npos) << shown;
        EXPECT_NE(shown.find(stackHeading), std::string::npos) << shown;
    } else if (c.Detail == NoCallStack) {
        EXPECT_NE(shown.find("\r\nRegisters:\r\nEAX:"), std::string::npos) << shown;
        EXPECT_EQ(shown.find(stackHeading), std::string::npos) << shown;
        EXPECT_NE(shown.find("\r\nRaw stack from ESP "), std::string::npos) << shown;
        EXPECT_NE(shown.find("\r\nModules:\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("\\AppDLLs\\dbghelp.dll\r\n"), std::string::npos) << shown;
    } else {
        EXPECT_EQ(shown.find("\r\nRegisters:"), std::string::npos) << shown;
    }
    size_t stackStart = shown.find(stackHeading);
    if (c.MostStackLines >= 0 && stackStart != std::string::npos) {
        size_t stackEnd = shown.find("\r\n\r\n", stackStart + stackHeading.size());
        std::string table = shown.substr(stackStart + stackHeading.size(), stackEnd - stackStart - stackHeading.size());
        int lines = 1;
        for (size_t at = 0; (at = table.find("\r\n", at)) != std::string::npos; at += 2) {
            ++lines;
        }
        EXPECT_LE(lines, c.MostStackLines) << shown;
    }
    // Names read from a PDB carry the anonymous namespace ("`anonymous
    // namespace'::WriteThroughNull"), names read from DWARF do not; the rows
    // name the function alone.
    std::string named = shown;
    const std::string anonymous = "`anonymous namespace'::";
    for (size_t at = 0; (at = named.find(anonymous, at)) != std::string::npos;) {
        named.erase(at, anonymous.size());
    }
    for (const auto& call : c.CallLines) {
        size_t at = named.find("  " + call.first + "+0x");
        ASSERT_NE(at, std::string::npos) << "no frame of " << call.first << " in\n" << shown;
        std::string line = named.substr(at, named.find("\r\n", at) - at);
        std::string place = "crash_target.cpp line " + std::to_string(call.second);
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), place.size())), place)
            << "a caller names the line of its call: " << line;
    }
    std::vector<std::string> expected = c.Expected;
    if (TargetIsCrashTarget) {
        expected.insert(expected.end(), c.TargetFrames.begin(), c.TargetFrames.end());
    } else if (c.Kind == Fault::UiThreadJumpToZero) {
        // The real program waits in its main dialog's modal run, inside Run.
        expected.insert(expected.end(), {"DialogBoxParamA+0x", "app_run.cpp line "});
    }
    for (std::string part : expected) {
        size_t exe = part.find("$EXE");
        if (exe != std::string::npos) {
            part.replace(exe, 4, WindowsPath(TargetPath));
        }
        EXPECT_NE(named.find(part), std::string::npos) << "missing \"" << part << "\" in\n" << shown;
    }
}

// For rows in which execution itself lands on address 0: that address lies in no module, so
// section and offset are zero and no file name follows.
const std::vector<std::string> NoModuleFault = {"\r\nFault address:  00000000 00:00000000 \r\n",
                                                "CS:EIP:0023:00000000\r\n"};

std::vector<FaultCase> WithTries(std::initializer_list<FaultCase> rows) {
    static std::vector<std::string> names;
    names.reserve(rows.size() * 10);
    std::vector<FaultCase> cases;
    for (const FaultCase& row : rows) {
        cases.push_back(row);
        for (int tryNumber = 2; tryNumber <= row.Tries; ++tryNumber) {
            names.push_back(std::string(row.Name) + "Try" + std::to_string(tryNumber));
            cases.push_back(row);
            cases.back().Name = names.back().c_str();
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GuardFaults,
    ::testing::ValuesIn(WithTries({
        FaultCase{"UiThreadJumpToZero", Fault::UiThreadJumpToZero, Close::Quit, "Exception", false,
                  {"\r\nFault address:  00000000 00:00000000 \r\n", "  Run+0x", "  WinMain+0x",
                   "process_entry.cpp line "},
                  {"  RunCrashTargetDialog+0x", "crash_target.cpp line "}},
        FaultCase{"OtherThreadJumpToZero", Fault::OtherThreadJumpToZero, Close::Escape, "Unhandled Exception",
                  false, NoModuleFault, {}},
        FaultCase{"TwoThreadsJumpToZero", Fault::TwoThreadsJumpToZero, Close::Quit, "Unhandled Exception", false,
                  {"\r\nFault address:  00000000 00:00000000 \r\n",
                   "\r\nAnother thread also failed: thread id "},
                  {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ", true, {}, -1, true,
                  ", exception code C0000005\r\n", 10},
        FaultCase{"OwnCodeNullWrite", Fault::OwnCodeNullWrite, Close::Escape, "Exception", true,
                  {"Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h\r\n",
                   "\r\nFault address:  ", " 01:", " $EXE\r\n", "WriteThroughNull", "CrashTargetDialogProc",
                   "  RunCrashTargetDialog+0x", "  Run+0x", "  WinMain+0x", "crash_target.cpp line ",
                   "process_entry.cpp line "},
                  {}},
        FaultCase{"FailureWhileSymbolsLoad", Fault::FailAtStart, Close::Quit, "Exception", true,
                  {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "  CrashTargetDialogProc+0x",
                   "crash_target.cpp line "},
                  {}},
        FaultCase{"FilterChangeAfterLock", Fault::FilterChangeThenOtherThread, Close::Quit, "Unhandled Exception",
                  true, NoModuleFault, {}},
        FaultCase{"FilterChangeAfterFileDialog", Fault::FileDialogThenFilterChange, Close::Escape,
                  "Unhandled Exception", true, NoModuleFault, {}},
        FaultCase{"RuntimeCheckWithoutFileOrModule", Fault::RuntimeCheck, Close::Quit,
                  "RTC Failure #3 (user specified type 1) occurred:\r\n\r\nModule:\t<unknown module>\r\n"
                  "File:\t<unknown file>\r\nLine:\t0\r\n\r\nFull Message:\r\n"
                  "Run-Time Check Failure #3 - stand-in check",
                  true,
                  {" 01:", " $EXE\r\n", "  ReportWithoutException+0x", "  RuntimeCheckHook+0x",
                   "  CrashTargetDialogProc", "runtime_check_hook.cpp line "},
                  {}, 1, "Message :  "},
        FaultCase{"CallThroughNull", Fault::CallNull, Close::Quit, "Exception", true, NoModuleFault, {},
                  EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) EXECUTING at 00000000h\r\n",
                  true, {{"CallThroughNull", CrashTargetNullCallLine}}},
        FaultCase{"CallThatNeverReturns", Fault::NoReturnCall, Close::Quit, "Exception", true,
                  {"  FailWithoutReturning+0x"}, {}, EXCEPTION_ACCESS_VIOLATION,
                  "Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h\r\n", true,
                  {{"CallThatNeverReturns", CrashTargetNoReturnCallLine}}},
        FaultCase{"StackOverflowOnUiThread", Fault::UiThreadRecursion, Close::Quit, "Exception", true,
                  {"  RecurseForever+0x", " more frames left out\r\n"}, {}, EXCEPTION_STACK_OVERFLOW,
                  "Exception code: C00000FD STACK_OVERFLOW\r\n", true, {}, 257, false},
        FaultCase{"StackOverflowOnOtherThread", Fault::OtherThreadRecursion, Close::Escape, "Unhandled Exception",
                  true, {"  RecurseForever+0x", " more frames left out\r\n"}, {}, EXCEPTION_STACK_OVERFLOW,
                  "Exception code: C00000FD STACK_OVERFLOW\r\n", true, {}, 257},
        FaultCase{"ThreeThousandFrames", Fault::DeepStack, Close::Quit, "Exception", true,
                  {"  WriteThroughNull+0x", "  RecurseThenFail+0x", "\r\n... 2", " more frames left out\r\n"}, {},
                  EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ", true, {}, 257},
        FaultCase{"FrameChainThatLoops", Fault::LoopingFrames, Close::Quit, "Exception", true,
                  {"  WriteThroughNull+0x", "  FailInLoopingFrame+0x"}, {}, EXCEPTION_ACCESS_VIOLATION,
                  "Exception code: C0000005 (ACCESS VIOLATION) ", true, {}, 8},
        FaultCase{"FaultWhileTheReportIsBuilt", Fault::UnreadableHeaders, Close::Quit, "Exception", true,
                  {"\r\nPage(swap) file: ", "\r\nThe report could not be finished: exception C0000005 at ",
                   " while writing the fault address.\r\n"},
                  {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h\r\n",
                  false},
        FaultCase{"UncaughtThrow", Fault::UncaughtThrow, Close::Quit,
                  "terminate called after throwing an instance of 'std::runtime_error'\r\n  what():  stand-in failure",
                  true, {"  TerminateHook+0x", "  ThrowFromWindowProcedure+0x", "  RunCrashTargetDialog+0x"}, {}, 3,
                  "Message :  "},
        FaultCase{"Abort", Fault::Abort, Close::Escape, "abort() was called (SIGABRT)", true,
                  {"  AbortHook+0x", "  RunCrashTargetDialog+0x"}, {}, 3, "Message :  "},
        WithBrokenDbghelp(FaultCase{"DbghelpWithoutItsFunctions", Fault::OwnCodeNullWrite, Close::Quit, "Exception", true,
                                    {"WRITING to 00000000h\r\n",
                                     "\r\nCall stack: not available, dbghelp.dll has no function StackWalk64.\r\n"},
                                    {}},
                          "lacking"),
        WithBrokenDbghelp(FaultCase{"SymInitializeFails", Fault::OwnCodeNullWrite, Close::Escape, "Exception", true,
                                    {"WRITING to 00000000h\r\n",
                                     "\r\nCall stack: not available, SymInitialize failed with error 50.\r\n"},
                                    {}},
                          "failing"),
        // The guard's set-up never ends: the reporter takes the failure over,
        // and its own set-up, which never ends either, is given up.
        ShownByTheReporter(WithBrokenDbghelp(
            FaultCase{"SymInitializeNeverReturns", Fault::OwnCodeNullWrite, Close::Quit, "Exception", true,
                      {"WRITING to 00000000h\r\n",
                       "\r\nCall stack: not available, the symbol handler did not finish its set-up.\r\n"},
                      {}},
            "hanging")),
        FaultCase{"FaultInAtExitHandler", Fault::AtExitHandler, Close::Quit, "Unhandled Exception", true,
                  {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "  FailInAtExitHandler+0x"}, {},
                  EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ", FullReport, {}, -1,
                  false},
        FaultCase{"FaultInStaticDestructor", Fault::StaticDestructor, Close::Escape, "Unhandled Exception", true,
                  {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "FailInStaticDestructor+0x"}, {},
                  EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ", FullReport, {}, -1,
                  false},
        FaultCase{"FaultInPaintOfAWindowOfOurOwn", Fault::PaintFault, Close::Quit, "Exception", true,
                  {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "FailingPainter::ProcessWindowMessage+0x",
                   "DispatchToObject+0x"},
                  {}},
        FaultCase{"PureVirtualCall", Fault::PureVirtual, Close::Quit, "pure virtual function call", true,
                  {"  __cxa_pure_virtual+0x", "CrashTargetDialogProc+0x", "  RunCrashTargetDialog+0x"}, {}, 3, "Message :  "},
        ShownByTheReporter(FaultCase{"FaultWhileAnotherThreadHoldsTheHeapLock", Fault::HeapLockedElsewhere, Close::Quit,
                                     "Exception", true,
                                     {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "  FailWhileHeapLocked+0x",
                                      "  CrashTargetDialogProc+0x", "crash_target.cpp line "},
                                     {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        ShownByTheReporter(FaultCase{"FaultWhileAnotherThreadHoldsTheHeapLockBeforeTheWindowShows",
                                     Fault::HeapLockedAtStart, Close::Escape, "Exception", true,
                                     {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "  FailWhileHeapLocked+0x",
                                      "  CrashTargetDialogProc+0x", "crash_target.cpp line "},
                                     {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        ShownByTheReporter(FaultCase{"HeapCorruption", Fault::HeapCorruption, Close::Escape, "Exception", true,
                                     {"  CorruptTheHeap+0x", "  CrashTargetDialogProc+0x"}, {},
                                     EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        ShownByTheReporter(FaultCase{"FaultHoldingTheLoaderLock", Fault::LoaderLockHeld, Close::Quit, "Exception", true,
                                     {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x",
                                      "  FailHoldingLoaderLock+0x", "  CrashTargetDialogProc+0x"},
                                     {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        // The loader swallows these: the guard sees them first, and its reporter shows them.
        ShownByTheReporter(FaultCase{"FaultInATlsCallback", Fault::TlsCallbackFault, Close::Quit, "Exception", true,
                                     {"WRITING to 00000000h\r\n", "  WriteThroughNull+0x", "  FailInTlsCallback+0x",
                                      "  CrashTargetTlsCallback+0x"},
                                     {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        ShownByTheReporter(FaultCase{"FaultInDllMain", Fault::DllMainFault, Close::Escape, "Exception", true,
                                     {"WRITING to 00000000h\r\n", "\\faulting_dllmain.dll\r\n",
                                      "  FailInDllMain+0x"},
                                     {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ",
                                     FullReport, {}, -1, true, nullptr, 10}),
        ShownByTheReporter(FaultCase{"UiThreadStackOverflowWithoutFramePointers", Fault::UiThreadOverflowWithoutFrames,
                                     Close::Quit, "Exception", false, {}, {}, EXCEPTION_STACK_OVERFLOW,
                                     "Exception code: C00000FD STACK_OVERFLOW\r\n", FullReport, {}, -1, true,
                                     nullptr, 10, nullptr, false, true}),
        FaultCase{"ManyThreadsJumpToZero", Fault::ManyThreadsJumpToZero, Close::Quit, "Unhandled Exception", false,
                  NoModuleFault, {}, EXCEPTION_ACCESS_VIOLATION, "Exception code: C0000005 (ACCESS VIOLATION) ", true,
                  {}, -1, true, nullptr, 10}})),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.Name); });

// The names and lines of the reports above come from the PDB beside the
// program alone: the program itself carries no DWARF.
// Where the report's folder cannot be made (a file of that name is in the
// way), the report says so, naming the folder and the error, and the dialog
// shows it all the same; the file in the way is left as it was.
TEST(ReportFile, AFolderThatCannotBeMadeIsNamedInTheReportAndNothingIsOverwritten) {
    if (!TargetIsCrashTarget) {
        GTEST_SKIP() << "needs crash_target.exe's --fail-at-start";
    }
    ReportFolder reports;
    const std::string inTheWay = reports.Path() + "\\Quillor";
    HANDLE file = CreateFileA(inTheWay.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "kept", 4, &written, nullptr));
    CloseHandle(file);

    ChildProcess child;
    ASSERT_TRUE(child.Start(TargetPath, CrashTargetFailAtStart)) << "error " << GetLastError();
    HWND dialog = WaitForWindow(child, "Quillor : Error", DialogWaitMs);
    ASSERT_NE(dialog, nullptr) << "no error dialog; output: " << child.Output();
    DWORD_PTR answered = 0;
    SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, WindowWaitMs, &answered);
    const std::string shown = ControlText(GetDlgItem(dialog, 7));
    HWND quit = GetDlgItem(dialog, IDCANCEL);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(quit));
    EXPECT_EQ(child.WaitForExit(ExitWaitMs), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

    const std::string notSaved = "\r\nThis report could not be saved in \"" + reports.Reports() + "\": error " +
                                 std::to_string(ERROR_PATH_NOT_FOUND) + ".\r\n";
    EXPECT_NE(shown.find(notSaved), std::string::npos) << shown;
    EXPECT_EQ(shown.find("This report is saved in"), std::string::npos) << shown;
    std::string problem;
    EXPECT_EQ(ReportFromOutput(child.Output(), problem), shown) << "standard output carries the same report";
    EXPECT_EQ(problem, "");

    file = CreateFileA(inTheWay.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char kept[16] = "";
    DWORD got = 0;
    ReadFile(file, kept, sizeof kept, &got, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(kept, got), "kept");
    DeleteFileA(inTheWay.c_str());
}

// The names and lines of the reports above come from the PDB beside the
// program alone: the program itself carries no DWARF.
TEST(DebugInformation, ProgramCarriesNoDwarfAndNamesThePdbBesideIt) {
#ifndef QUILLOR_PDB_DEBUG_INFORMATION
    GTEST_SKIP() << "this build keeps DWARF 4 in the executable";
#else
    ExecutableDebugInfo info = ReadExecutableDebugInfo(TargetPath);
    ASSERT_EQ(info.Problem, "");
    // Without this check an empty list would pass the loop below untested.
    EXPECT_FALSE(info.SectionNames.empty());
    for (const std::string& name : info.SectionNames) {
        EXPECT_NE(name.rfind(".debug", 0), 0u) << "debug section " << name << " in " << TargetPath;
        // A name that still begins with "/" was not resolved in the string table, and could hide a
        // debug section from the check above.
        EXPECT_NE(name.rfind("/", 0), 0u) << "section name " << name << " not in the string table";
    }
    // Changes the extension and the slashes: "C:/out/a.exe" becomes "C:\out\a.pdb".
    std::string pdb = WindowsPath(TargetPath.substr(0, TargetPath.rfind('.')) + ".pdb");
    DWORD attributes = GetFileAttributesA(pdb.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        << pdb << " is missing";
    // Keeps the file name alone, since the record may hold the path of another folder. Without a
    // separator find_last_of returns npos, and npos + 1 is 0, which takes the whole string.
    std::string named = info.PdbPath.substr(info.PdbPath.find_last_of("/\\") + 1);
    EXPECT_EQ(lstrcmpiA(named.c_str(), pdb.substr(pdb.rfind('\\') + 1).c_str()), 0)
        << "the CodeView record names " << info.PdbPath;
#endif
}

BOOL CALLBACK FindStatic(HWND child, LPARAM parameter) {
    char className[32] = "";
    GetClassNameA(child, className, sizeof className);
    // A message box may also hold a Static for its icon, so one without text is passed over.
    // Returning FALSE ends the enumeration at the first match.
    if (lstrcmpiA(className, "Static") == 0 && GetWindowTextLengthA(child) > 0) {
        *reinterpret_cast<HWND*>(parameter) = child;
        return FALSE;
    }
    return TRUE;
}

// The target copied into a folder of its own, without AppDLLs beside it.
TEST(RequiredLibrary, MissingDbghelpShowsTheMessageAndExitsWithOne) {
    char temp[MAX_PATH];
    ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
    char folder[MAX_PATH];
    // GetTempPathA returns a path that ends in a backslash, so none is added. The process id keeps
    // runs at the same time out of each other's folder.
    snprintf(folder, sizeof folder, "%squillor-no-appdlls-%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(folder, nullptr);
    std::string copy = std::string(folder) + "\\" + "target.exe";
    ASSERT_TRUE(CopyFileA(TargetPath.c_str(), copy.c_str(), FALSE)) << GetLastError();
    // The destructor also runs when an ASSERT leaves the test early. The file goes first, because
    // RemoveDirectoryA removes only an empty folder.
    struct Cleanup {
        std::string File, Folder;
        ~Cleanup() {
            DeleteFileA(File.c_str());
            RemoveDirectoryA(Folder.c_str());
        }
    } cleanup{copy, folder};

    DWORD exitCode = STILL_ACTIVE;
    {
        // Declared in an inner block, so the child has ended before cleanup deletes its
        // executable; Windows does not delete the file of a running program.
        ChildProcess child;
        ASSERT_TRUE(child.Start(copy));
        HWND box = WaitForWindow(child, "Error");
        ASSERT_NE(box, nullptr) << "no message box; exit " << child.WaitForExit(0);
        HWND text = nullptr;
        EnumChildWindows(box, FindStatic, reinterpret_cast<LPARAM>(&text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(ControlText(text),
                  "Could not load required file AppDLLs\\dbghelp.dll. Please reinstall the application.");
        EXPECT_EQ(FindWindowExA(box, nullptr, "Button", "&Debug"), nullptr);
        HWND ok = GetDlgItem(box, IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ControlText(ok), "OK");
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        exitCode = child.WaitForExit(ExitWaitMs);
        // Read after WaitForExit, so an empty string means that nothing was written, not that it
        // has yet to arrive.
        EXPECT_EQ(child.Output(), "") << "nothing of the program ran";
    }
    EXPECT_EQ(exitCode, 1u);
}

// The link value on the command line of a child's crash reporter
// ("--crash-reporter PID LINK", PID the child's), read from the reporter's
// process parameters; 0 until the reporter is there and they can be read.
DWORD ReporterLinkOf(DWORD reporterId, DWORD childId) {
    using QueryProcess = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryProcess>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, reporterId);
    if (query == nullptr || process == nullptr) {
        if (process != nullptr) {
            CloseHandle(process);
        }
        return 0;
    }
    PROCESS_BASIC_INFORMATION basic = {};
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    std::wstring commandLine;
    if (query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        commandLine.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, &commandLine[0], parameters.CommandLine.Length,
                               nullptr)) {
            commandLine.clear();
        }
    }
    CloseHandle(process);
    size_t option = commandLine.find(L" --crash-reporter ");
    unsigned long named = 0;
    unsigned long link = 0;
    if (option == std::wstring::npos ||
        swscanf(commandLine.c_str() + option, L" --crash-reporter %lu %lu", &named, &link) != 2 || named != childId) {
        return 0;
    }
    return link;
}

// The link value of the child's crash reporter once it is there, or 0 in time.
DWORD WaitForReporterLink(ChildProcess& child) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < WindowWaitMs; Sleep(50)) {
        std::vector<DWORD> family = ProcessFamily(child.Id());
        if (family.size() >= 2) {
            if (DWORD link = ReporterLinkOf(family[1], child.Id())) {
                return link;
            }
        }
        if (child.Exited()) {
            return 0;
        }
    }
    return 0;
}

// The threads of the process that someone has suspended.
int SuspendedThreads(DWORD processId) {
    int suspended = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId) {
            continue;
        }
        if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            DWORD before = SuspendThread(thread);
            if (before != static_cast<DWORD>(-1)) {
                ResumeThread(thread);
                suspended += before > 0 ? 1 : 0;
            }
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
    return suspended;
}

BOOL CALLBACK CountVisibleWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (IsWindowVisible(window) &&
        std::find(search->Processes.begin(), search->Processes.end(), owner) != search->Processes.end()) {
        ++search->Count;
    }
    return TRUE;
}

DWORD WINAPI EndAtOnce(void*) {
    return 0;
}

// Process ids come round again soon under Wine: a crash reporter whose
// process ended before it looked may open the newer process that took the id.
// It must refuse that one, made after the reporter, and leave it alone, even
// when its link value is the newer process's own.
TEST(CrashReporter, RefusesTheNewerProcessThatTookTheIdOfItsEndedOne) {
    constexpr int MostSteps = 20000;
    // The link value, a handle value of the guarded process, shifts a little
    // with the timing of its start: one reporter for each value around the
    // ended process's, so that one has the newer process's own.
    constexpr int LinksEachSide = 4;
    DWORD endedId = 0;
    DWORD link = 0;
    std::vector<std::unique_ptr<ChildProcess>> reporters;
    {
        ChildProcess ended;
        ASSERT_TRUE(ended.Start(TargetPath)) << "error " << GetLastError();
        HWND window = WaitForWindow(ended, TargetCaption.c_str());
        ASSERT_NE(window, nullptr) << "no window \"" << TargetCaption << "\"";
        link = WaitForReporterLink(ended);
        ASSERT_NE(link, 0u) << "no crash reporter beside the target";
        endedId = ended.Id();
        HANDLE endedReporter = OpenProcess(SYNCHRONIZE, FALSE, ProcessFamily(endedId).at(1));
        ASSERT_NE(endedReporter, nullptr);
        for (int shift = -LinksEachSide; shift <= LinksEachSide; ++shift) {
            char arguments[64];
            snprintf(arguments, sizeof arguments, "--crash-reporter %lu %lu", static_cast<unsigned long>(endedId),
                     static_cast<unsigned long>(link + 4 * shift));
            reporters.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(reporters.back()->Start(TargetPath, arguments, CREATE_SUSPENDED)) << "error " << GetLastError();
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(ended.WaitForExit(ExitWaitMs), 0u);
        // Its own reporter lets go of it when it ends.
        EXPECT_EQ(WaitForSingleObject(endedReporter, ExitWaitMs), WAIT_OBJECT_0);
        CloseHandle(endedReporter);
    }  // the last handles of the ended process go with it: its id is free

    // Wine hands freed ids out again in the order it took them back, ids of
    // threads and processes alike. Threads that end at once walk through them
    // one by one, each given back once the next one has its id. When the ended
    // process's id comes up, the walk gives it back right after the one before
    // it; when that one comes up again, a new process takes the next id. A
    // thread or process of another program that comes between makes it miss;
    // the walk then goes on round.
    std::unique_ptr<ChildProcess> newer;
    DWORD before = 0;  // the id given back just before the ended process's, once known
    HANDLE held = nullptr;
    DWORD heldId = 0;
    for (int step = 0; step < MostSteps && newer == nullptr; ++step) {
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, &id);
        ASSERT_NE(thread, nullptr) << "cannot start a thread, error " << GetLastError();
        if (id == before) {
            auto next = std::make_unique<ChildProcess>();
            ASSERT_TRUE(next->Start(TargetPath, nullptr, CREATE_SUSPENDED)) << "error " << GetLastError();
            if (next->Id() == endedId) {
                newer = std::move(next);
            }
            before = 0;
        }
        WaitForSingleObject(thread, ExitWaitMs);
        if (held != nullptr) {
            CloseHandle(held);
        }
        held = thread;
        if (id == endedId) {
            CloseHandle(held);
            held = nullptr;
            before = heldId;
        }
        heldId = id;
    }
    if (held != nullptr) {
        CloseHandle(held);
    }
    if (newer == nullptr) {
        GTEST_SKIP() << "process id " << endedId << " did not come round in " << MostSteps << " ids";
    }
    ASSERT_TRUE(newer->Resume());
    HWND window = WaitForWindow(*newer, TargetCaption.c_str());
    ASSERT_NE(window, nullptr) << "no window \"" << TargetCaption << "\" of the newer process";
    // The reporter whose link is the newer process's own: only the age of
    // the process can tell it that the process is not the one it guards.
    const DWORD newerLink = WaitForReporterLink(*newer);
    ASSERT_NE(newerLink, 0u) << "no crash reporter beside the newer process";
    const long shift = (static_cast<long>(newerLink) - static_cast<long>(link)) / 4;
    if (newerLink % 4 != link % 4 || shift < -LinksEachSide || shift > LinksEachSide) {
        GTEST_SKIP() << "the newer process's link value " << newerLink << " is too far from " << link;
    }
    ChildProcess& reporter = *reporters[shift + LinksEachSide];
    for (auto& other : reporters) {
        if (other.get() != &reporter) {
            other.reset();
        }
    }
    ASSERT_TRUE(reporter.Resume());
    EXPECT_EQ(reporter.WaitForExit(ExitWaitMs), 1u) << "the reporter took the newer process for the one it guards";
    // The newer process goes on as it was: no thread stopped, its window
    // answers, no window beside it, and it ends as it would have.
    ASSERT_FALSE(newer->Exited());
    EXPECT_EQ(SuspendedThreads(newer->Id()), 0);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, MessageWaitMs, &answer), 0);
    WindowSearch visible = {ProcessFamily(newer->Id()), nullptr, nullptr, 0};
    visible.Processes.push_back(reporter.Id());
    EnumWindows(CountVisibleWindow, reinterpret_cast<LPARAM>(&visible));
    EXPECT_EQ(visible.Count, 1) << "windows of the newer process and the reporter";
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(newer->WaitForExit(ExitWaitMs), 0u);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv. The globals must be set here,
    // before RUN_ALL_TESTS, because the tests read them as they run; arguments that match neither
    // option are ignored.
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--target=", 0) == 0) {
            TargetPath = argument.substr(9);
            TargetIsCrashTarget = false;
        } else if (argument.rfind("--caption=", 0) == 0) {
            TargetCaption = argument.substr(10);
        }
    }
    // A different caption alone also marks the target as another program, even with the default
    // path.
    if (TargetCaption != CrashTargetCaption) {
        TargetIsCrashTarget = false;
    }
    return RUN_ALL_TESTS();
}
