/*
 * Splits a command line in one forward pass: a single index skips the program's name, then each
 * round of the outer loop skips whitespace and gathers one word, up to whitespace outside quotes
 * or the end of the line.
 */
#include "cli_command_line.h"

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
    std::vector<std::wstring> words;
    std::size_t i = 0;
    const std::size_t end = line.size();
    // The program's name: up to the next quote when it starts with one, else
    // up to whitespace; no backslash rules.
    if (i < end && line[i] == L'"') {
        ++i;
        while (i < end && line[i] != L'"') ++i;
        // Without a closing quote the name takes the whole line, and no words follow.
        if (i < end) ++i;
    } else {
        while (i < end && line[i] != L' ' && line[i] != L'\t') ++i;
    }
    for (;;) {
        while (i < end && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= end) {
            return words;
        }
        std::wstring word;
        bool quoted = false;
        while (i < end) {
            const wchar_t c = line[i];
            if (!quoted && (c == L' ' || c == L'\t')) {
                break;
            }
            if (c == L'\\') {
                std::size_t backslashes = 0;
                while (i < end && line[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < end && line[i] == L'"') {
                    // Three backslashes and a quote give one backslash and a literal quote; two
                    // give one backslash and a quote that still opens or closes.
                    word.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        word += L'"';
                        ++i;
                    }
                    // An even count leaves the quote to the branch below.
                } else {
                    word.append(backslashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                ++i;
                // Quoting stays on after the pair, so "a""b" is the one word a"b.
                if (quoted && i < end && line[i] == L'"') {
                    word += L'"';
                    ++i;
                    continue;
                }
                quoted = !quoted;
                continue;
            }
            word += c;
            ++i;
        }
        // Pushed even when empty, so that "" on the line gives an empty argument.
        words.push_back(word);
    }
}
