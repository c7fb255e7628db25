#pragma once
// Which character each code 0-255 stands for under a single-byte charset,
// from one table of our own (cli/charset_tables.inc, made from Python's codecs
// by tools/make-charset-tables.py) that both builds embed: a charset gives the
// same file natively and on Windows.

#include <cstdint>
#include <string>
#include <vector>

// The charset that gives what the dialog does: code c is the character U+00c.
extern const char kLatin1Charset[];

struct CharsetInfo {
    const char* Name;     // as listed: "CP1252", "ISO-8859-7"
    unsigned Number;      // its code page number: 1252, 28597
    const char* Aliases;  // other names, normalised, separated by spaces
    const std::uint32_t* Characters;  // 256 entries
};

// Every charset known, in the order that `quillorc charsets` lists them.
std::vector<CharsetInfo> AllCharsets();

// Fills characters with the Unicode character of each code, kBmfNoCharacter
// where the charset leaves the code undefined. A charset is named by its
// name, one of its other names or its number, in any case and with or
// without - _ . and spaces ("ISO-8859-2", "iso8859_2", "latin2", "28592").
// False, with the reason in error, for an empty or unknown name or one of a
// charset that is not single-byte.
bool CharsetCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error);
