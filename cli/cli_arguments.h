#pragma once
// What every quillorc command shares: its description (options with their
// defaults, for parsing and for --help alike), the parsed arguments and the
// parsers of the values that several commands take.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The exit statuses of every command, as grep and diff use them.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // a job failed; its message says why
constexpr int kExitUsage = 2;    // the command line is wrong; nothing was done

struct OptionSpec {
    const char* Name;       // "--height"
    const char* ShortName;  // "-o", or nullptr
    const char* ValueName;  // "H"; nullptr for an option without a value
    const char* Help;       // one line, ending with the default where there is one
};

struct ParsedArguments;

struct CommandSpec {
    const char* Name;      // "convert"
    const char* Synopsis;  // "FONT -o OUT [options]"
    const char* Summary;   // one line for the command list
    std::size_t MinPositionals;
    std::size_t MaxPositionals;
    std::vector<OptionSpec> Options;
    int (*Run)(const ParsedArguments& arguments);
};

struct ParsedArguments {
    const CommandSpec* Command = nullptr;
    std::vector<std::string> Positionals;
    // Options in command-line order, each by its long name; a flag's value is empty.
    std::vector<std::pair<std::string, std::string>> Options;

    bool Has(const char* name) const;
    // The option's value, or nullptr when it was not given.
    const std::string* Value(const char* name) const;
};

// Parses args (the words after the command's name) against command. "--name value",
// "--name=value", "-x value" and "-xvalue" all work; "--" ends the options.
// An unknown option, a missing value, a repeated option or a wrong number of
// positionals gives false and the reason in error.
bool ParseArguments(const CommandSpec& command, const std::vector<std::string>& args, ParsedArguments& parsed,
                    std::string& error);

// The usage error on standard error, with its one-line hint; returns kExitUsage.
int ReportUsageError(const std::string& message, const CommandSpec* command);

// The help of one command: synopsis, summary, each option with its default.
std::string CommandHelp(const CommandSpec& command);

// Value parsers: the error names the option and says what is wanted.
// A whole number from min to max, decimal, no sign unless min is negative.
std::optional<std::string> ParseWholeNumber(const char* option, const std::string& text, long min, long max,
                                            long& value);
// A size in points with an optional decimal part ("12", "10.5"), as 1/64 point,
// rounded to the nearest; from 1/64 point to maxPoints.
std::optional<std::string> ParsePointSize(const char* option, const std::string& text, int maxPoints, int& height);
// A comma-separated list of codes and ranges of codes from 0 to 255
// ("32-126,160-255"), decimal or 0x-hexadecimal; keep[c] is set for each listed code.
std::optional<std::string> ParseCodeList(const char* option, const std::string& text, bool (&keep)[256]);
// Splits a comma-separated list; an empty item is kept as an empty string.
std::vector<std::string> SplitList(const std::string& text);
// Codes (ascending) as the list that ParseCodeList reads: "0-31,127,160-255".
std::string CodeRanges(const std::vector<int>& codes);
