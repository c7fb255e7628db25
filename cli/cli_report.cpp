#include "cli_report.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    // _isatty also says yes for NUL; only a console takes a progress line.
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

void PrintProblem(const std::string& message) {
    std::fprintf(stderr, "quillorc: %s\n", message.c_str());
}

void PrintMessages(const std::vector<std::string>& messages, const std::string& prefix) {
    for (const std::string& message : messages) {
        if (!prefix.empty()) {
            std::fwrite(prefix.data(), 1, prefix.size(), stderr);
            std::fputs(": ", stderr);
        }
        // The core's glyph messages carry the code as a raw byte, which may be 0.
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

void PrintJson(const nlohmann::ordered_json& document) {
    // Text that is not UTF-8 (a path's raw bytes, a code byte in a message)
    // becomes U+FFFD rather than stopping the document.
    const std::string text = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ProgressLine::Show(std::size_t done, std::size_t total) {
    if (!enabled_) {
        return;
    }
    char text[64];
    const int length = std::snprintf(text, sizeof text, "\rConverting: %lu of %lu", static_cast<unsigned long>(done),
                                   static_cast<unsigned long>(total));
    if (length > 0) {
        std::fputs(text, stderr);
        shownLength_ = static_cast<std::size_t>(length) - 1;
        std::fflush(stderr);
    }
}

void ProgressLine::Clear() {
    if (!enabled_ || shownLength_ == 0) {
        return;
    }
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownLength_), "");
    std::fflush(stderr);
    shownLength_ = 0;
}
