#pragma once
// The commands of quillorc, one unit each (convert_command.cpp, ...).

#include <vector>

#include "cli_arguments.h"

extern const CommandSpec kConvertCommand;
extern const CommandSpec kFacesCommand;
extern const CommandSpec kInfoCommand;
extern const CommandSpec kPreviewCommand;

// Every command, in the order that --help lists them.
std::vector<const CommandSpec*> AllCommands();

// Options that several commands share, described once.
extern const OptionSpec kCharsetOption;
extern const OptionSpec kJsonOption;
