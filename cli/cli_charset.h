#pragma once
// Which character each code 0-255 stands for under a single-byte charset,
// taken from the platform's own converter (iconv, or MultiByteToWideChar on
// Windows), never from tables of our own.

#include <cstdint>
#include <string>

// The charset that gives what the dialog does: code c is the character U+00c.
extern const char kLatin1Charset[];

// Fills characters with the Unicode character of each code, kBmfNoCharacter
// where the charset leaves the code undefined. False, with the reason in
// error, for a charset the platform does not know or one that is not single-byte.
bool CharsetCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error);
