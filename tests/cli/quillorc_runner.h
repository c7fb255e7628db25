#pragma once
// Runs the real quillorc as a child process and keeps what it said.

#include <string>
#include <vector>

namespace quillor_test {

struct QuillorcRun {
    int ExitCode = -1;   // -1 when it did not end in time and was killed
    std::string Out;     // standard output
    std::string Err;     // standard error
};

// Runs QUILLORC_PATH with args (each passed as one word), waiting at most
// timeoutSeconds; standard input is empty.
QuillorcRun RunQuillorc(const std::vector<std::string>& args, int timeoutSeconds = 120);

#ifndef _WIN32
// The same with standard error on a pseudo-terminal, as a person would watch
// it; Err holds what the terminal received. Standard output is a pipe.
QuillorcRun RunQuillorcOnTerminal(const std::vector<std::string>& args, int timeoutSeconds = 120);
#endif

// The program's standard error as lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace quillor_test
