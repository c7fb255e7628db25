/*
 * Holds the list of commands and the descriptions of options that several commands share. The list
 * holds pointers to the commands' constant specs, not copies, so callers need not free anything.
 */
#include "cli_commands.h"

std::vector<const CommandSpec*> AllCommands() {
    return {&kConvertCommand, &kFacesCommand, &kInfoCommand, &kPreviewCommand, &kCharsetsCommand};
}

const OptionSpec kCharsetOption = {
    "--charset", nullptr, "NAME",
    "which character each code 0-255 stands for: latin1 (code = Unicode code point, as the dialog), or a "
    "single-byte charset by name or number such as CP1252, CP1251, ISO-8859-2 (28592), KOI8-R, CP437; "
    "'quillorc charsets' lists them (default: latin1)"};
const OptionSpec kJsonOption = {"--json", nullptr, nullptr,
                                "print one JSON document describing the result on standard output (default: off)"};
