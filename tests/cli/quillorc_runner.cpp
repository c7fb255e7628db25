/*
 * Runs the quillorc program as a child process and collects its standard output, standard error
 * and exit code, with one implementation for Windows and another for POSIX systems. The child's
 * input is the null device, and its outputs are drained while it runs, by two threads on Windows
 * and by a poll loop elsewhere. A child that outlasts the timeout is killed, and the text it wrote
 * until then is still returned. The parent has to close its copies of the write ends after the
 * start, or the end of the output would not be seen. Lines then splits captured text for the
 * callers.
 */
#include "quillorc_runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace quillor_test {

#ifdef _WIN32

namespace {

// Quotes a word as CommandLineToArgvW reads it back.
std::string QuotedWord(const std::string& word) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote: n of them become 2n + 1, the last one
        // escaping the quote, while elsewhere they stay as they are. For one backslash and a
        // quote, three backslashes and the quote come out.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// Text belongs to the thread while it runs; RunQuillorc takes it after waiting for the threads.
struct Reader {
    HANDLE Pipe = nullptr;
    std::string Text;
    static DWORD WINAPI Run(void* self) {
        auto* reader = static_cast<Reader*>(self);
        char chunk[4096];
        DWORD got = 0;
        // The loop ends when the last write end is closed and ReadFile fails.
        while (ReadFile(reader->Pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            reader->Text.append(chunk, got);
        }
        return 0;
    }
};

}  // namespace

QuillorcRun RunQuillorc(const std::vector<std::string>& args, int timeoutSeconds) {
    QuillorcRun run;
    std::string commandLine = QuotedWord(QUILLORC_PATH);
    for (const std::string& arg : args) {
        commandLine += " " + QuotedWord(arg);
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    Reader out, err;
    HANDLE outWrite = nullptr, errWrite = nullptr;
    if (!CreatePipe(&out.Pipe, &outWrite, &inherit, 1 << 16) || !CreatePipe(&err.Pipe, &errWrite, &inherit, 1 << 16)) {
        return run;
    }
    // The pipes were made inheritable for the child's sake; the read ends are taken out again, as
    // they belong to the parent alone.
    SetHandleInformation(out.Pipe, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err.Pipe, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info = {};
    // Handles must be inherited for the redirected streams to work. The command line is passed as
    // a writable buffer, as the parameter is not const.
    const BOOL started = CreateProcessA(QUILLORC_PATH, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &info);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(out.Pipe);
        CloseHandle(err.Pipe);
        run.Err = "CreateProcess failed: " + std::to_string(GetLastError());
        return run;
    }
    // Both readers start before the wait: a child that fills a pipe nobody empties would block and
    // run into the timeout.
    HANDLE readers[2] = {CreateThread(nullptr, 0, &Reader::Run, &out, 0, nullptr),
                         CreateThread(nullptr, 0, &Reader::Run, &err, 0, nullptr)};
    if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 10000);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        // Set only when the child ended by itself; after a timeout the initial value of
        // QuillorcRun stays.
        run.ExitCode = static_cast<int>(code);
    }
    WaitForMultipleObjects(2, readers, TRUE, 10000);
    CloseHandle(readers[0]);
    CloseHandle(readers[1]);
    CloseHandle(out.Pipe);
    CloseHandle(err.Pipe);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    run.Out = out.Text;
    run.Err = err.Text;
    return run;
}

#else

namespace {

// errPipe[0] is read by the parent, errPipe[1] becomes the child's standard error.
QuillorcRun RunWithErrorTo(const std::vector<std::string>& args, int timeoutSeconds, int (&errPipe)[2]) {
    QuillorcRun run;
    int outPipe[2];
    if (pipe(outPipe) != 0) {
        return run;
    }
    // The pointers lead into program and words, so both have to live until execv. words is a copy
    // because execv wants char* and args is const.
    std::vector<char*> argv;
    std::string program = QUILLORC_PATH;
    argv.push_back(&program[0]);
    std::vector<std::string> words(args);
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int nul = open("/dev/null", O_RDONLY);
        dup2(nul, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves out the exit handlers and buffered output
        // that the child copied from the parent.
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.Out, &run.Err};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        // Each poll gets what is left of the whole time, so a child that keeps writing can't
        // extend its limit: after 4 of 10 seconds, 6000 ms remain.
        const long leftMs = timeoutSeconds * 1000L - elapsedMs;
        if (leftMs <= 0 || poll(fds, 2, static_cast<int>(leftMs)) == 0) {
            timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, since a closed stream may report just that, and only the
            // read that follows shows its end.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char chunk[4096];
                // A terminal's master says EIO once the child has closed the last slave.
                const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
                if (got > 0) {
                    texts[i]->append(chunk, static_cast<std::size_t>(got));
                } else {
                    close(fds[i].fd);
                    // poll ignores negative descriptors, so the finished stream drops out while
                    // the other is still read.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    if (timedOut) {
        kill(child, SIGKILL);
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    // Collects the child so that no zombie is left. It comes after the kill, as it would otherwise
    // wait for a hung child.
    waitpid(child, &status, 0);
    // -1 stands for a timeout or an end by signal, neither of which has an exit code.
    run.ExitCode = !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

QuillorcRun RunQuillorc(const std::vector<std::string>& args, int timeoutSeconds) {
    int errPipe[2];
    if (pipe(errPipe) != 0) {
        return QuillorcRun();
    }
    return RunWithErrorTo(args, timeoutSeconds, errPipe);
}

// Makes standard error a terminal while standard output stays a pipe, so the program's behaviour
// on a terminal can be tested. The master takes the place of the pipe's read end.
QuillorcRun RunQuillorcOnTerminal(const std::vector<std::string>& args, int timeoutSeconds) {
    int terminal[2];
    if (openpty(&terminal[0], &terminal[1], nullptr, nullptr, nullptr) != 0) {
        return QuillorcRun();
    }
    return RunWithErrorTo(args, timeoutSeconds, terminal);
}

#endif

// Accepts "\n" and "\r\n", keeps empty lines and adds none for a final line end: "a\r\n\nb\n"
// gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace quillor_test
