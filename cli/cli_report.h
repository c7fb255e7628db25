#pragma once
// How the commands speak: messages on standard error, one per line; data on
// standard output (a JSON document when asked); a progress line only for a
// person watching a terminal.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// True when standard error is a terminal (a console on Windows), not a file or pipe.
bool StandardErrorIsTerminal();

// A message of the command itself (not of the core), prefixed "quillorc: ".
void PrintProblem(const std::string& message);

// The core's messages for one output, each on a line of its own; prefixed by
// the output's path and ": " when prefix is not empty.
void PrintMessages(const std::vector<std::string>& messages, const std::string& prefix);

// The document on standard output, indented, one trailing newline.
void PrintJson(const nlohmann::ordered_json& document);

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
