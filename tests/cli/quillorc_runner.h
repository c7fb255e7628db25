#pragma once
// Runs the real quillorc as a child process and keeps what it said.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillor_test {

struct QuillorcRun {
    int ExitCode = -1;   // -1 when it did not end in time and was killed
    std::string Out;     // standard output
    std::string Err;     // standard error
};

// Runs QUILLORC_PATH with args (each passed as one word), waiting at most
// timeoutSeconds; standard input is empty.
QuillorcRun RunQuillorc(const std::vector<std::string>& args, int timeoutSeconds = 120);

// Where the child's standard output goes instead of a pipe that is read.
struct OutputTo {
    std::string File;         // a file (or device) opened for writing, such as /dev/full
    bool ClosedPipe = false;  // a pipe whose reading end is closed before the child starts
};
QuillorcRun RunQuillorc(const std::vector<std::string>& args, const OutputTo& output, int timeoutSeconds = 120);

#ifndef _WIN32
// The same with standard error on a pseudo-terminal, as a person would watch
// it; Err holds what the terminal received. Standard output is a pipe.
QuillorcRun RunQuillorcOnTerminal(const std::vector<std::string>& args, int timeoutSeconds = 120);
#endif

#ifndef _WIN32
// quillorc started in the background, standard output and error into files.
int StartQuillorc(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath);
// Its exit status (128 + the signal when a signal ended it), or -1 after timeoutSeconds (it is then killed).
int WaitForQuillorc(int pid, int timeoutSeconds);
#endif

// The JSON document on the run's standard output, parsed; it is also kept
// (in QUILLORC_JSON_SAMPLES, as SCHEMA.N.json) for the test that checks every
// document against docs/schemas/SCHEMA.schema.json once all have run.
nlohmann::json OutputJson(const QuillorcRun& run, const char* schema);

// The program's standard error as lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace quillor_test
