/*
 * Runs the quillorc program as a child process for the tests and gathers its exit code, standard
 * output and standard error. Windows uses CreateProcessW with a reader thread for each captured
 * stream; elsewhere the child is forked and one poll loop reads the streams. There the capturing
 * runs meet in RunWithErrorTo, which gets either a pipe or a pseudo-terminal for standard error.
 * StartQuillorc instead returns while the child is running, and its process id must go to
 * WaitForQuillorc, which collects the exit status. OutputJson and Lines then take captured text
 * apart.
 */
#include "quillorc_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>

#include "file_names.h"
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
    // Backslashes are held back until the next character is known, since they are special only in
    // front of a quote.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote the backslashes are doubled and one more escapes the quote itself, so one
        // backslash and a quote become three and a quote. Before other characters they stay as
        // they are.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes stand before the closing quote; doubled, they leave it a closing quote
    // instead of escaping it.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// Drains one pipe on its own thread. Text belongs to that thread while it runs, so it is to be
// read after the thread has ended.
struct Reader {
    HANDLE Pipe = nullptr;
    std::string Text;
    static DWORD WINAPI Run(void* self) {
        auto* reader = static_cast<Reader*>(self);
        char chunk[4096];
        DWORD got = 0;
        // ReadFile fails once the last write handle is closed and the pipe is empty, which ends
        // the loop.
        while (ReadFile(reader->Pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            reader->Text.append(chunk, got);
        }
        return 0;
    }
};

}  // namespace

QuillorcRun RunQuillorc(const std::vector<std::string>& args, int timeoutSeconds) {
    return RunQuillorc(args, OutputTo(), timeoutSeconds);
}

QuillorcRun RunQuillorc(const std::vector<std::string>& args, const OutputTo& output, int timeoutSeconds) {
    QuillorcRun run;
    std::string commandLine = QuotedWord(QUILLORC_PATH);
    for (const std::string& arg : args) {
        commandLine += " " + QuotedWord(arg);
    }
    // Makes the handles created with it inheritable, as the child can only use standard handles it
    // inherits.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    Reader out, err;
    HANDLE outWrite = nullptr, errWrite = nullptr;
    if (!CreatePipe(&out.Pipe, &outWrite, &inherit, 1 << 16) || !CreatePipe(&err.Pipe, &errWrite, &inherit, 1 << 16)) {
        return run;
    }
    // The read ends stay with the parent. If the child inherited the read end of its own output,
    // that pipe would still have a reader after the parent closed it.
    SetHandleInformation(out.Pipe, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err.Pipe, HANDLE_FLAG_INHERIT, 0);
    // The child writes straight to the file, which must exist already because of OPEN_EXISTING.
    // Nothing is captured, so run.Out stays empty.
    if (!output.File.empty()) {
        CloseHandle(out.Pipe);
        CloseHandle(outWrite);
        out.Pipe = nullptr;
        outWrite = CreateFileA(output.File.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    } else if (output.ClosedPipe) {
        // With the only read end gone before the child starts, its writes to standard output fail.
        CloseHandle(out.Pipe);
        out.Pipe = nullptr;
    }
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info = {};
    // The words are UTF-8, as quillorc keeps them; it is given them in UTF-16.
    std::wstring wideLine = WideFromUtf8(commandLine);
    // CreateProcessW may write to the command line, hence the pointer into a mutable string. The
    // TRUE lets the child inherit the handles named in startup.
    const BOOL started = CreateProcessW(WideFromUtf8(QUILLORC_PATH).c_str(), &wideLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    // Must follow the start of the child, and precede the reading: a write handle left open here
    // would keep the readers from seeing the end of the output.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(out.Pipe);
        CloseHandle(err.Pipe);
        run.Err = "CreateProcess failed: " + std::to_string(GetLastError());
        return run;
    }
    // Standard error takes the first place because it is read in every run. When standard output
    // is not captured, a count of 1 leaves the empty second place out of the waits. Both streams
    // are read while the child runs, since a full pipe would block it.
    HANDLE readers[2] = {CreateThread(nullptr, 0, &Reader::Run, &err, 0, nullptr), nullptr};
    const DWORD readerCount = out.Pipe != nullptr ? 2 : 1;
    if (out.Pipe != nullptr) {
        readers[1] = CreateThread(nullptr, 0, &Reader::Run, &out, 0, nullptr);
    }
    // A child that overruns is terminated and ExitCode keeps its initial value. The second wait
    // gives the termination time to take effect.
    if (WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 10000);
    } else {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        run.ExitCode = static_cast<int>(code);
    }
    // The pipes can still hold text after the process has ended, so the readers are waited for
    // before Text is used.
    WaitForMultipleObjects(readerCount, readers, TRUE, 10000);
    for (DWORD i = 0; i < readerCount; ++i) {
        CloseHandle(readers[i]);
    }
    if (out.Pipe != nullptr) CloseHandle(out.Pipe);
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
QuillorcRun RunWithErrorTo(const std::vector<std::string>& args, int timeoutSeconds, int (&errPipe)[2],
                           const OutputTo& output = OutputTo()) {
    // Takes over both ends of errPipe: after the fork the write end is closed here, and the read
    // end when its stream ends or time runs out.
    QuillorcRun run;
    int outPipe[2];
    if (pipe(outPipe) != 0) {
        return run;
    }
    if (!output.File.empty()) {
        close(outPipe[0]);
        close(outPipe[1]);
        // The -1 marks a stream with nothing to read, and poll skips negative descriptors. The
        // file must exist, as O_CREAT is not given. O_CLOEXEC closes this descriptor at execv, but
        // not the copy dup2 makes for standard output.
        outPipe[0] = -1;
        outPipe[1] = open(output.File.c_str(), O_WRONLY | O_CLOEXEC);
    } else if (output.ClosedPipe) {
        // Closed before the fork, so no process holds a read end and the child's writes find a
        // broken pipe.
        close(outPipe[0]);
        outPipe[0] = -1;
    }
    // The pointers lead into program and words, so neither may change until execv has used them.
    // The words are copied because execv wants non-const characters.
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
        // The child must not keep read ends of its own streams, or they would still have a reader
        // after the parent is done.
        if (outPipe[0] >= 0) close(outPipe[0]);
        close(errPipe[0]);
        execv(argv[0], argv.data());
        // Reached only if execv failed; 127 is what shells report for a command not found. _exit
        // leaves the buffers and exit handlers copied from the test process alone.
        _exit(127);
    }
    // With write ends still open here, the reads below would never come to an end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    struct timespec start;
    // The monotonic clock is not moved by changes to the time of day.
    clock_gettime(CLOCK_MONOTONIC, &start);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.Out, &run.Err};
    // Counts the streams still being read. From here on the name hides the open() function used
    // above.
    int open = outPipe[0] >= 0 ? 2 : 1;
    bool timedOut = false;
    while (open > 0) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 10.9 s to 12.1 s it is 2000 - 800 = 1200 ms.
        const long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long leftMs = timeoutSeconds * 1000L - elapsedMs;
        // The time left is worked out anew on each pass, so the limit covers the whole run and not
        // each wait.
        if (leftMs <= 0 || poll(fds, 2, static_cast<int>(leftMs)) == 0) {
            timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can arrive with text still unread, so it leads to a read as well; the
            // stream ends only when read returns nothing.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char chunk[4096];
                // A terminal's master says EIO once the child has closed the last slave.
                const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
                if (got > 0) {
                    texts[i]->append(chunk, static_cast<std::size_t>(got));
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    if (timedOut) {
        // Comes before waitpid, which would otherwise wait for a child that may never finish.
        kill(child, SIGKILL);
    }
    for (const pollfd& fd : fds) {
        // Finds something to close only after a timeout, as streams that ended were set to -1.
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A timeout and a death by signal both give -1, unlike in WaitForQuillorc.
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

QuillorcRun RunQuillorc(const std::vector<std::string>& args, const OutputTo& output, int timeoutSeconds) {
    int errPipe[2];
    if (pipe(errPipe) != 0) {
        return QuillorcRun();
    }
    return RunWithErrorTo(args, timeoutSeconds, errPipe, output);
}

// Returns without waiting, so the output goes to files, emptied first, and no pipe has to be
// drained by the test.
int StartQuillorc(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> words = {QUILLORC_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int nul = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(nul, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The signals as a shell gives them to a program it starts.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // Ignored signals and the signal mask survive execv, so without these resets the child
        // would keep what the test process had set.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return static_cast<int>(child);
}

// Looks every 10 ms and counts the pauses instead of reading a clock: a limit of 2 seconds gives
// 201 looks, the first at once.
int WaitForQuillorc(int pid, int timeoutSeconds) {
    for (long waited = 0; waited <= timeoutSeconds * 1000L; waited += 10) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A death by signal is reported as shells do it, 128 plus the number: 130 for SIGINT,
            // 143 for SIGTERM.
            return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        }
        struct timespec tick = {0, 10 * 1000 * 1000};
        nanosleep(&tick, nullptr);
    }
    kill(pid, SIGKILL);
    // Blocks until the killed child is collected, so that no zombie is left.
    waitpid(pid, nullptr, 0);
    return -1;
}

// openpty gives the master first and the slave second, the order RunWithErrorTo expects of
// errPipe. Only standard error is a terminal; standard output is still a pipe.
QuillorcRun RunQuillorcOnTerminal(const std::vector<std::string>& args, int timeoutSeconds) {
    int terminal[2];
    if (openpty(&terminal[0], &terminal[1], nullptr, nullptr, nullptr) != 0) {
        return QuillorcRun();
    }
    return RunWithErrorTo(args, timeoutSeconds, terminal);
}

#endif

nlohmann::json OutputJson(const QuillorcRun& run, const char* schema) {
#ifdef QUILLORC_JSON_SAMPLES
    // The clock value sets apart samples from different runs of the tests, the counter those taken
    // within one process.
    static std::atomic<unsigned> counter{0};
    std::error_code ignored;
    std::filesystem::create_directories(QUILLORC_JSON_SAMPLES, ignored);
    const std::string path = std::string(QUILLORC_JSON_SAMPLES) + "/" + schema + "." +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                             std::to_string(counter++) + ".json";
    std::ofstream sample(path, std::ios::binary);
    sample << run.Out;
    // Closing flushes the stream, so a write that fails only then still shows in good().
    sample.close();
    EXPECT_TRUE(sample.good()) << "cannot keep the sample " << path;
#else
    (void)schema;
#endif
    // Throws if the output is not valid JSON. Where samples are kept, the text has been written by
    // then and can be looked at.
    return nlohmann::json::parse(run.Out);
}

// A final newline adds no empty line, but empty lines inside the text are kept: "a\r\n\nb\n" gives
// "a", "" and "b", and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // Windows text output and terminals end lines with \r\n, so one \r is dropped.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace quillor_test
