#pragma once
// The commands of quillorc, one unit each (convert_command.cpp, ...). A new
// command is a unit that defines its CommandSpec (options with their help and
// defaults, and its Run), declared here and listed in AllCommands(); parsing,
// --help and the usage errors then come with it.

#include <vector>

#include "cli_arguments.h"

extern const CommandSpec kConvertCommand;
extern const CommandSpec kFacesCommand;
extern const CommandSpec kInfoCommand;
extern const CommandSpec kPreviewCommand;
extern const CommandSpec kCharsetsCommand;

// Every command, in the order that --help lists them.
std::vector<const CommandSpec*> AllCommands();

// Options that several commands share, described once.
extern const OptionSpec kCharsetOption;
extern const OptionSpec kJsonOption;
