#pragma once

// File names are UTF-8 everywhere inside the program. On Windows they become
// UTF-16 only where a system call takes them, so that every name the file
// system can hold opens, whatever the system's ANSI code page.

#include <cstdio>
#include <string>

#ifdef _WIN32
// UTF-8 to UTF-16. A text that is not well-formed UTF-8 is taken as text in
// the ANSI code page, as names from older callers (an ANSI command line) are.
std::wstring WideFromUtf8(const std::string& text);
std::wstring WideFromUtf8(const char* text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& text);
std::string Utf8FromWide(const wchar_t* text);
// True when text is well-formed UTF-8 (plain ASCII included).
bool IsUtf8(const std::string& text);
#endif

// A name in the ANSI code page (an ANSI command line's) as UTF-8; natively
// names are bytes and stay as they are.
std::string Utf8FromAnsi(const std::string& text);
// And back: UTF-8 (the core's messages) in the ANSI code page, '?' for what it
// cannot hold.
std::string AnsiFromUtf8(const std::string& text);

// std::fopen by a UTF-8 name (_wfopen on Windows).
std::FILE* OpenFileByName(const char* path, const char* mode);
// Removes the file of a UTF-8 name; true when it is gone.
bool RemoveFileByName(const char* path);
