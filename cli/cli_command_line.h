#pragma once
// The words of a Windows command line, split as the C runtime and
// CommandLineToArgvW split them, without loading SHELL32 for it (that alone
// took most of the program's start under Wine).

#include <string>
#include <vector>

// The words after the program's name. Whitespace (space, tab) separates words
// outside double quotes; 2n backslashes before a quote are n backslashes and
// the quote opens or closes quoting, 2n+1 are n backslashes and a literal
// quote; other backslashes are themselves; inside quotes "" is a literal quote.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
