/*
 * Looks up single-byte charsets in a constant table built into the program and hands out their 256
 * code-to-character entries. A lookup normalises the name asked for, then compares it with the
 * tables' numbers if it is all digits, else with their names and aliases. When nothing matches, a
 * second list decides whether the error says multi-byte or unknown.
 */
#include "cli_charset.h"

#include <cctype>
#include <sstream>

#include "bmf_export.h"

const char kLatin1Charset[] = "latin1";

namespace {

struct CharsetTable {
    const char* Name;
    unsigned Number;
    // Must be stored normalised, since Find compares each alias as it stands, while Name is
    // normalised at each comparison.
    const char* Aliases;
    std::uint32_t Characters[256];
};

const CharsetTable kTables[] = {
#include "charset_tables.inc"
};

// As the table's other names are written: lower case, without - _ . and spaces.
std::string Normalised(const std::string& name) {
    std::string text;
    for (char c : name) {
        if (c != '-' && c != '_' && c != '.' && c != ' ') {
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return text;
}

bool AllDigits(const std::string& text) {
    // A longer run of digits is not taken for a number and is compared as a name.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Charsets of more than one byte a character that people reach for.
bool IsMultiByte(const std::string& normalised) {
    static const char* const names[] = {"utf8", "utf16", "utf32", "ucs2", "ucs4", "gbk", "gb2312", "gb18030",
                                        "big5", "shiftjis", "sjis", "eucjp", "euckr", "euccn", "cp932", "cp936",
                                        "cp949", "cp950", "932", "936", "949", "950", "65001", "1200"};
    for (const char* name : names) {
        if (normalised == name) {
            return true;
        }
    }
    return false;
}

// Numbers are compared as text, so "1252" matches 1252 but "01252" does not. "ISO-8859_2" becomes
// "iso88592" before it is compared.
const CharsetTable* Find(const std::string& name) {
    const std::string wanted = Normalised(name);
    const bool number = AllDigits(wanted);
    for (const CharsetTable& table : kTables) {
        if (number ? std::to_string(table.Number) == wanted : Normalised(table.Name) == wanted) {
            return &table;
        }
        if (!number) {
            std::istringstream aliases(table.Aliases);
            std::string alias;
            while (aliases >> alias) {
                if (alias == wanted) {
                    return &table;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

std::vector<CharsetInfo> AllCharsets() {
    std::vector<CharsetInfo> charsets;
    for (const CharsetTable& table : kTables) {
        // The pointers lead into kTables, which lasts as long as the program.
        charsets.push_back({table.Name, table.Number, table.Aliases, table.Characters});
    }
    return charsets;
}

bool CharsetCharacters(const std::string& name, std::uint32_t (&characters)[256], std::string& error) {
    // A name of separators alone, such as "--", also counts as empty.
    if (Normalised(name).empty()) {
        error = "--charset needs a charset's name, such as latin1 or CP1252 ('quillorc charsets' lists them)";
        return false;
    }
    const CharsetTable* table = Find(name);
    if (table == nullptr) {
        error = IsMultiByte(Normalised(name))
                    ? "'" + name + "' is not a single-byte charset: a BMF file holds one byte per character"
                    : "unknown charset '" + name + "' ('quillorc charsets' lists the names and numbers known)";
        return false;
    }
    for (int code = 0; code < 256; ++code) {
        // 0xFFFFFFFF is the table's own mark for an undefined code. The array is written only
        // after the lookup succeeds.
        characters[code] = table->Characters[code] == 0xFFFFFFFFu ? kBmfNoCharacter : table->Characters[code];
    }
    return true;
}
