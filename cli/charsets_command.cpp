// quillorc charsets: the single-byte charsets that --charset takes.
#include <string>
#include <vector>

#include "cli_charset.h"
#include "cli_commands.h"
#include "cli_report.h"

namespace {

// 0xFFFFFFFF in the table marks a code without a character; the others are counted, so the result
// is from 0 to 256.
int DefinedCodes(const CharsetInfo& charset) {
    int count = 0;
    for (int code = 0; code < 256; ++code) {
        count += charset.Characters[code] != 0xFFFFFFFFu ? 1 : 0;
    }
    return count;
}

int RunCharsets(const ParsedArguments& arguments) {
    const std::vector<CharsetInfo> charsets = AllCharsets();
    if (arguments.Has("--json")) {
        // The ordered variant keeps keys in the order of insertion, so name comes first in the
        // output.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const CharsetInfo& charset : charsets) {
            nlohmann::ordered_json aliases = nlohmann::ordered_json::array();
            std::string alias;
            // The end of the string is tested inside the loop because it must also flush the last
            // alias. "a bc" gives a and bc; repeated spaces or an empty string add no empty
            // entries.
            for (const char* c = charset.Aliases;; ++c) {
                if (*c == ' ' || *c == '\0') {
                    if (!alias.empty()) aliases.push_back(alias);
                    alias.clear();
                    if (*c == '\0') break;
                } else {
                    alias += *c;
                }
            }
            list.push_back({{"name", charset.Name},
                            {"number", charset.Number},
                            {"aliases", aliases},
                            {"codes", DefinedCodes(charset)}});
        }
        PrintJson({{"charsets", list}});
        return kExitSuccess;
    }
    // The column widths here and in the row format below must stay equal for the titles to line
    // up.
    PrintOutput("%-17s %-6s %-5s %s\n", "NAME", "NUMBER", "CODES", "ALSO");
    for (const CharsetInfo& charset : charsets) {
        PrintOutput("%-17s %-6u %-5d %s\n", charset.Name, charset.Number, DefinedCodes(charset), charset.Aliases);
    }
    return kExitSuccess;
}

}  // namespace

// Filled by position, so the values must follow the field order of CommandSpec. The two zeros are
// the least and greatest number of positionals: ParseArguments refuses a stray word.
const CommandSpec kCharsetsCommand = {
    "charsets",
    "[--json]",
    "Lists the single-byte charsets that --charset takes: the name, the code page number (which names\n"
    "  it too), how many of the 256 codes it defines and its other names. Names are taken in any case,\n"
    "  with or without - _ . and spaces. Both builds carry the same tables, so a charset gives the same\n"
    "  file everywhere.",
    0,
    0,
    {
        kJsonOption,
    },
    RunCharsets,
};
