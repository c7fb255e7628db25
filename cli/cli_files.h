#pragma once
// File questions that the commands ask before anything is opened for real.

#include <optional>
#include <string>

// True when both paths name one existing file (by the file system's identity
// of the file, so links and other spellings of the same path count too).
bool IsSameFile(const std::string& a, const std::string& b);

// Why path cannot be read as a font file (missing, a folder, unreadable,
// empty), as a message that names it; nothing when it can be.
std::optional<std::string> FontFileProblem(const std::string& path);

// Text for a JSON document: UTF-8 (on Windows, from the system's ANSI code page).
std::string ToUtf8(const std::string& text);
