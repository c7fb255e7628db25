#include "cli_interrupt.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <shared_mutex>
#include <string>
#include <thread>

#include "output_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Every file being written holds this shared; the end holds it alone. Never
// destroyed: a signal may come while the program is already returning.
std::shared_timed_mutex& g_writers = *new std::shared_timed_mutex;
std::atomic<bool> g_ending(false);

// A write that never returns (an output that is a full pipe, a hung network
// drive) must not keep the program from ending.
constexpr std::chrono::seconds kLongestWriteAwaited(30);

void WaitForTheEnd() {
    for (;;) {
#ifdef _WIN32
        Sleep(INFINITE);
#else
        pause();
#endif
    }
}

void EnterWrite() {
    g_writers.lock_shared();
    if (g_ending.load()) {
        // No new file once the program is ending: it ends before this one begins.
        g_writers.unlock_shared();
        WaitForTheEnd();
    }
}

void LeaveWrite() {
    g_writers.unlock_shared();
}

[[noreturn]] void End(int status, const char* what) {
    g_ending = true;
    const bool held = g_writers.try_lock_for(kLongestWriteAwaited);
    const std::string message = std::string("quillorc: interrupted (") + what + ")" +
                                (held ? "" : "; a file being written may be incomplete") + "\n";
    // Straight to the descriptor: another thread may hold the stream's lock.
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()), &written, nullptr);
    ExitProcess(static_cast<UINT>(status));
#else
    ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    _exit(status);
#endif
}

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT: End(130, "Ctrl+C");
    case CTRL_BREAK_EVENT: End(130, "Ctrl+Break");
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: End(143, "the console is closing");
    default: return FALSE;
    }
}

#endif

}  // namespace

void EndCleanlyOnInterrupt() {
    OutputFileGuard guard;
    guard.Enter = EnterWrite;
    guard.Leave = LeaveWrite;
    SetOutputFileGuard(guard);
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    // Blocked in this thread and so in every thread it starts; only the
    // watcher takes them, outside any signal handler.
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([] {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) {
                continue;
            }
            End(128 + signal, signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        }
    }).detach();
#endif
}
