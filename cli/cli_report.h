#pragma once
// How the commands speak: messages on standard error, each written whole in
// one call; data on standard output (a JSON document when asked), every write
// checked; a progress line only for a person watching a terminal.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Standard error fully buffered, so that a message reaches it in one write
// (each is flushed as soon as it is whole), and standard output in binary
// mode on Windows. Called once, first thing.
void SetUpStandardStreams();

// True when standard error is a terminal (a console on Windows), not a file or pipe.
bool StandardErrorIsTerminal();

// Text on standard error in one write, then flushed.
void WriteError(const std::string& text);

// A message of the command itself (not of the core), prefixed "quillorc: ".
void PrintProblem(const std::string& message);

// "quillorc: FILE: reason", the form of every problem that concerns one file.
void PrintFileProblem(const std::string& file, const std::string& reason);

// The system's words for an errno value ("No space left on device").
std::string SystemReason(int error);

// The core's messages for one output, each on a line of its own; prefixed by
// prefix and ": " when prefix is not empty.
void PrintMessages(const std::vector<std::string>& messages, const std::string& prefix);

// Bytes on standard output, checked: the first failure is kept for FinishOutput.
void WriteOutput(const void* bytes, std::size_t size);
void WriteOutput(const std::string& text);
// printf's formatting onto standard output, checked the same way.
void PrintOutput(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The document on standard output, indented, one trailing newline.
void PrintJson(const nlohmann::ordered_json& document);

// Flushes standard output and checks that everything written reached it. On a
// failure it says so ("quillorc: standard output: cannot write: ...") and
// gives kExitFailure when status was a success; a closed pipe is not worth a
// message, only the status. status otherwise.
int FinishOutput(int status);

// "Converting: 3 of 24" rewritten in place on standard error, and wiped before
// any other line is printed.
class ProgressLine {
public:
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(std::size_t done, std::size_t total);
    void Clear();

private:
    bool enabled_;
    std::size_t shownLength_ = 0;
};
