/*
 * Turns command-line words into checked values, driven by each command's CommandSpec.
 * ParseArguments matches words against the option table and stores them as text under the long
 * name; a command then looks them up with Has and Value and passes them to the value parsers.
 * Those return nothing on success or a message naming the option. The same option table feeds
 * CommandHelp, so parsing and help text stay in step. CodeRanges goes the other way and prints
 * codes in the syntax that ParseCodeList reads.
 */
#include "cli_arguments.h"

#include <cstdio>
#include <cstdlib>

#include "cli_report.h"

namespace {

// Whole names only: an abbreviated option is not found.
const OptionSpec* FindLong(const CommandSpec& command, const std::string& name) {
    for (const OptionSpec& option : command.Options) {
        if (name == option.Name) {
            return &option;
        }
    }
    return nullptr;
}

const OptionSpec* FindShort(const CommandSpec& command, const std::string& name) {
    for (const OptionSpec& option : command.Options) {
        // The null test must come first, since comparing a string with a null pointer is
        // undefined.
        if (option.ShortName != nullptr && name == option.ShortName) {
            return &option;
        }
    }
    return nullptr;
}

// Tests the half-open range from..to. An empty range is false, which is how the callers refuse an
// empty text, a lone sign or a missing fraction.
bool IsDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) {
        return false;
    }
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A code: decimal or 0x-hexadecimal, 0 to 255.
bool ParseCode(const std::string& text, int& code) {
    long value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Two hexadecimal digits at most, so 0xFF is read but 0x0FF is refused. A bare "0x" fails
        // the size test above and is refused as decimal.
        if (text.size() > 4) {
            return false;
        }
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + digit;
        }
    } else {
        // The limit of three digits keeps strtol far from overflow: 999 is read and then refused
        // as above 255. 032 is decimal 32, not octal.
        if (!IsDigits(text, 0, text.size()) || text.size() > 3) {
            return false;
        }
        value = std::strtol(text.c_str(), nullptr, 10);
    }
    if (value > 255) {
        return false;
    }
    code = static_cast<int>(value);
    return true;
}

}  // namespace

// Tests for presence, not for a non-empty value, because a flag is stored with an empty one.
bool ParsedArguments::Has(const char* name) const {
    return Value(name) != nullptr;
}

// The pointer leads into Options and holds only until that vector is changed.
const std::string* ParsedArguments::Value(const char* name) const {
    for (const auto& option : Options) {
        if (option.first == name) {
            return &option.second;
        }
    }
    return nullptr;
}

bool ParseArguments(const CommandSpec& command, const std::vector<std::string>& args, ParsedArguments& parsed,
                    std::string& error) {
    parsed = ParsedArguments();
    parsed.Command = &command;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty word count as positionals, as does each word after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.Positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::string value;
        bool valueAttached = false;
        if (arg[1] == '-') {
            // The first '=' splits, so a value may contain more of them. Without one, npos makes
            // substr take the whole word. "--name=" attaches an empty value, which still counts as
            // given.
            const std::size_t equals = arg.find('=');
            option = FindLong(command, arg.substr(0, equals));
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                valueAttached = true;
            }
        } else {
            option = FindShort(command, arg.substr(0, 2));
            if (option != nullptr && arg.size() > 2) {
                // Everything after the letter is the value, an '=' included: "-x=5" gives "=5".
                value = arg.substr(2);
                valueAttached = true;
            }
        }
        if (option == nullptr) {
            error = "unknown option " + Quoted(arg.substr(0, arg.find('=')));
            return false;
        }
        // This also refuses flags run together: in "-xy" the y would be a value for x.
        if (option->ValueName == nullptr && valueAttached) {
            error = std::string(option->Name) + " takes no value";
            return false;
        }
        if (option->ValueName != nullptr && !valueAttached) {
            if (i + 1 >= args.size()) {
                error = std::string(option->Name) + " needs a value (" + option->ValueName + ")";
                return false;
            }
            // The next word is taken whatever it looks like, even with a leading dash, so negative
            // numbers work as values. Advancing i keeps it from being parsed again.
            value = args[++i];
        }
        // Looked up by long name, so the short and long forms of one option count as a repeat.
        if (parsed.Has(option->Name)) {
            error = std::string(option->Name) + " is given more than once";
            return false;
        }
        parsed.Options.emplace_back(option->Name, value);
    }
    if (parsed.Positionals.size() < command.MinPositionals) {
        error = std::string("'") + command.Name + "' needs " + command.Synopsis;
        return false;
    }
    if (parsed.Positionals.size() > command.MaxPositionals) {
        // The index is that of the first surplus word, which exists because the size is above the
        // maximum.
        error = "unexpected argument " + Quoted(parsed.Positionals[command.MaxPositionals]);
        return false;
    }
    return true;
}

int ReportUsageError(const std::string& message, const CommandSpec* command) {
    const std::string hint = command != nullptr ? std::string("Try 'quillorc ") + command->Name + " --help'."
                                                : std::string("Try 'quillorc --help'.");
    WriteError("quillorc: " + message + "\n" + hint + "\n");
    return kExitUsage;
}

// Works in two passes: the first builds the option names and finds the widest, the second pads
// each name to that width and wraps its help beside it.
std::string CommandHelp(const CommandSpec& command) {
    std::string text = std::string("quillorc ") + command.Name + " " + command.Synopsis + "\n  " + command.Summary +
                       "\n";
    std::vector<std::string> names;
    std::size_t widest = 0;
    for (const OptionSpec& option : command.Options) {
        std::string name = option.ShortName != nullptr ? std::string(option.ShortName) + ", " : std::string("    ");
        name += option.Name;
        if (option.ValueName != nullptr) {
            name += std::string(" ") + option.ValueName;
        }
        widest = name.size() > widest ? name.size() : widest;
        names.push_back(name);
    }
    // Help wrapped at 100 columns, each option's help in a column of its own.
    const std::size_t indent = 4 + widest + 2;
    // The help column keeps at least 40 characters: an indent of 70 widens the limit to 110
    // instead of squeezing the text.
    const std::size_t width = indent + 40 > 100 ? indent + 40 : 100;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string line = "    " + names[i] + std::string(widest - names[i].size() + 2, ' ');
        std::string help = command.Options[i].Help;
        while (line.size() + help.size() > width) {
            // Finds the last space at which the line still fits. Each line starts out exactly
            // indent long, so the subtraction cannot wrap below zero.
            std::size_t cut = help.rfind(' ', width - line.size());
            if (cut == std::string::npos || cut == 0) {
                // A first word too long for the column is let run past it, up to the next space;
                // with no space left, the rest is printed as it is.
                cut = help.find(' ');
                if (cut == std::string::npos) {
                    break;
                }
            }
            text += line + help.substr(0, cut) + "\n";
            // Removes the space along with the printed part, so each round shortens the help and
            // the loop ends.
            help.erase(0, cut + 1);
            line = std::string(indent, ' ');
        }
        text += line + help + "\n";
    }
    return text;
}

std::optional<std::string> ParseWholeNumber(const char* option, const std::string& text, long min, long max,
                                            long& value) {
    // Skips one leading minus, only where the range has negative numbers; a plus sign is always
    // refused as a non-digit.
    const std::size_t start = min < 0 && !text.empty() && text[0] == '-' ? 1 : 0;
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    if (!IsDigits(text, start, text.size())) {
        return std::string(option) + " wants a whole number from " + range + ", not " + Quoted(text);
    }
    // Nine digits at most cannot overflow a long; more are out of range anyway.
    value = text.size() - start > 9 ? max + 1 : std::strtol(text.c_str(), nullptr, 10);
    // Ten digits or more arrive here as max + 1 and fail, leading zeros included, so max must be
    // below the largest long. The value is already stored when this fails; callers must not use it
    // then.
    if (value < min || value > max) {
        return std::string(option) + " must be from " + range + ", not " + text;
    }
    return std::nullopt;
}

std::optional<std::string> ParsePointSize(const char* option, const std::string& text, int maxPoints, int& height) {
    const std::size_t point = text.find('.');
    const std::size_t wholeEnd = point == std::string::npos ? text.size() : point;
    // Digits are needed on both sides of a point, so ".5" and "12." are refused. The last limit
    // counts the point itself: six whole and six decimal digits at most, which keeps the
    // arithmetic below from overflowing.
    const bool wellFormed = IsDigits(text, 0, wholeEnd) &&
                            (point == std::string::npos || IsDigits(text, point + 1, text.size())) &&
                            wholeEnd <= 6 && text.size() - wholeEnd <= 7;
    if (!wellFormed) {
        return std::string(option) + " wants a size in points such as 12 or 10.5, not " + Quoted(text);
    }
    // Whole and fraction apart, in integers: 64ths of a point, rounded half up.
    const long whole = std::strtol(text.substr(0, wholeEnd).c_str(), nullptr, 10);
    long long fraction64 = 0;
    if (point != std::string::npos) {
        const std::string digits = text.substr(point + 1);
        long long scale = 1;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            scale *= 10;
        }
        // For 10.5 the digits are 5 and scale is 10: (5 * 128 + 10) / 20 = 32, and 10 * 64 + 32 =
        // 672. A fraction may round up to a full 64, which carries into the whole points:
        // 10.999999 gives 704, or 11 points.
        fraction64 = (std::strtoll(digits.c_str(), nullptr, 10) * 64 * 2 + scale) / (2 * scale);
    }
    const long long sixtyFourths = static_cast<long long>(whole) * 64 + fraction64;
    // Tested after rounding: 0.01 becomes 1/64 and passes, 0.001 becomes 0 and is refused.
    if (sixtyFourths < 1 || sixtyFourths > static_cast<long long>(maxPoints) * 64) {
        return std::string(option) + " must be from 1/64 to " + std::to_string(maxPoints) + " points, not " + text;
    }
    height = static_cast<int>(sixtyFourths);
    return std::nullopt;
}

// Yields at least one item: an empty text gives one empty string, and "a," gives "a" and an empty
// string.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return items;
        }
        start = comma + 1;
    }
}

// Clears keep first, so earlier contents do not survive. Items may overlap or repeat. On a bad
// item the ranges before it are already set, so keep is usable only on success.
std::optional<std::string> ParseCodeList(const char* option, const std::string& text, bool (&keep)[256]) {
    for (bool& k : keep) {
        k = false;
    }
    for (const std::string& item : SplitList(text)) {
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        // A single code is parsed into both ends, making a range of one. An empty item or an open
        // range such as "5-" fails in ParseCode.
        const bool parsed = dash == std::string::npos
                                ? ParseCode(item, first) && ParseCode(item, last)
                                : ParseCode(item.substr(0, dash), first) && ParseCode(item.substr(dash + 1), last);
        if (!parsed || first > last) {
            return std::string(option) + " wants codes and ranges from 0 to 255 such as 32-126,160-255, and " +
                   Quoted(item) + " is not one";
        }
        for (int code = first; code <= last; ++code) {
            keep[code] = true;
        }
    }
    return std::nullopt;
}

// Extends each run while the next code is one higher, then jumps past it: 5, 6, 9 gives "5-6,9".
// No codes give an empty text, which ParseCodeList would refuse.
std::string CodeRanges(const std::vector<int>& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1) {
            ++j;
        }
        text += (text.empty() ? "" : ",") + std::to_string(codes[i]);
        if (j > i) {
            text += "-" + std::to_string(codes[j]);
        }
        i = j + 1;
    }
    return text;
}
