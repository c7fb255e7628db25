#include "cli_report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <algorithm>

#include "cli_arguments.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

int g_outputError = 0;  // errno of the first failed write to standard output
bool g_outputFailed = false;
bool g_readerGone = false;  // that write went to a pipe whose reader has closed it

void NoteOutputFailure() {
    if (!g_outputFailed) {
        g_outputFailed = true;
        g_outputError = errno;
#ifdef _WIN32
        // The C runtime calls a closed pipe EINVAL; the system's own code tells.
        const DWORD error = GetLastError();
        g_readerGone = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
#else
        g_readerGone = g_outputError == EPIPE;
#endif
    }
}

#ifdef _WIN32
// A console takes text in UTF-16: quillorc's UTF-8 is handed to it as such, so
// that every name shows whatever the console's code page. Pipes and files get
// the UTF-8 bytes themselves.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

bool WriteToConsole(HANDLE console, const char* bytes, std::size_t size) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (length <= 0) {
        return false;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), &wide[0], length);
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

HANDLE g_errorConsole = nullptr;   // standard error's console, when it is one
HANDLE g_outputConsole = nullptr;  // and standard output's
#endif

}  // namespace

void SetUpStandardStreams() {
    // Unbuffered, the Windows C runtime hands a message to the console or pipe
    // a byte at a time; buffered and flushed per message, it is one write.
    static char errorBuffer[16384];
    std::setvbuf(stderr, errorBuffer, _IOFBF, sizeof errorBuffer);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    g_errorConsole = IsConsole(error) ? error : nullptr;
    g_outputConsole = IsConsole(output) ? output : nullptr;
#else
    // A reader that goes away shows as a failed write (EPIPE), handled like any other.
    signal(SIGPIPE, SIG_IGN);
#endif
}

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    // _isatty also says yes for NUL; only a console takes a progress line.
    return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

void WriteError(const std::string& text) {
#ifdef _WIN32
    if (g_errorConsole != nullptr && WriteToConsole(g_errorConsole, text.data(), text.size())) {
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void PrintProblem(const std::string& message) {
    WriteError("quillorc: " + message + "\n");
}

void PrintFileProblem(const std::string& file, const std::string& reason) {
    WriteError("quillorc: " + file + ": " + reason + "\n");
}

std::string SystemReason(int error) {
    if (error == 0) {
        return "unknown error";
    }
    return std::strerror(error);
}

void PrintMessages(const std::vector<std::string>& messages, const std::string& prefix) {
    std::string text;
    for (const std::string& message : messages) {
        if (!prefix.empty()) {
            text += prefix + ": ";
        }
        // The core's glyph messages carry the code as a raw byte, which may be 0.
        text.append(message.data(), message.size());
        text += '\n';
    }
    if (!text.empty()) {
        WriteError(text);
    }
}

void WriteOutput(const void* bytes, std::size_t size) {
#ifdef _WIN32
    if (size != 0 && g_outputConsole != nullptr) {
        std::fflush(stdout);  // what went out before stays before
        if (WriteToConsole(g_outputConsole, static_cast<const char*>(bytes), size)) {
            return;
        }
    }
#endif
    if (size != 0 && std::fwrite(bytes, 1, size, stdout) != size) {
        NoteOutputFailure();
    }
}

void WriteOutput(const std::string& text) {
    WriteOutput(text.data(), text.size());
}

void PrintOutput(const char* format, ...) {
    char small[512];
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        WriteOutput(small, static_cast<std::size_t>(length));
    } else {
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
        WriteOutput(text);
    }
    va_end(again);
}

void PrintJson(const nlohmann::ordered_json& document) {
    // Text that is not UTF-8 (a path's raw bytes, a code byte in a message)
    // becomes U+FFFD rather than stopping the document.
    WriteOutput(document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

int FinishOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        NoteOutputFailure();
    }
    if (!g_outputFailed) {
        return status;
    }
    if (!g_readerGone) {
        PrintFileProblem("standard output", "cannot write: " + SystemReason(g_outputError));
    }
    return status == kExitSuccess ? kExitFailure : status;
}

void ProgressLine::Show(std::size_t done, std::size_t total) {
    if (!enabled_) {
        return;
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "\rConverting: %lu of %lu", static_cast<unsigned long>(done),
                                   static_cast<unsigned long>(total));
    if (length > 0) {
        WriteError(text);
        shownLength_ = static_cast<std::size_t>(length) - 1;
    }
}

void ProgressLine::Clear() {
    if (!enabled_ || shownLength_ == 0) {
        return;
    }
    WriteError("\r" + std::string(shownLength_, ' ') + "\r");
    shownLength_ = 0;
}
