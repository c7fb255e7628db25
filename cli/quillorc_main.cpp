// quillorc: the conversion core on the command line. Finds the command and
// hands it its parsed arguments; --help and --version are answered here.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "cli_command_line.h"
#include "file_names.h"
#endif

#include <ft2build.h>
#include FT_FREETYPE_H

#include "cli_arguments.h"
#include "cli_commands.h"
#include "cli_interrupt.h"
#include "cli_report.h"
#include "quillor_version.h"

namespace {

void PrintHelp() {
    PrintOutput("quillorc %s - converts a scalable font into BMF bitmap fonts (codes 0-255)\n\n", QUILLOR_VERSION_STRING);
    PrintOutput("Usage:\n");
    for (const CommandSpec* command : AllCommands()) {
        PrintOutput("  quillorc %s %s\n", command->Name, command->Synopsis);
    }
    PrintOutput("  quillorc COMMAND --help\n  quillorc --help | --version\n\nCommands and their options:\n");
    for (const CommandSpec* command : AllCommands()) {
        PrintOutput("\n%s", CommandHelp(*command).c_str());
    }
    PrintOutput("\nExit status: 0 when everything asked for was done; 1 when a file could not be converted, written\n"
                "or read (its message, \"quillorc: FILE: reason\", says why; the other files are still written) or\n"
                "when standard output could not take what was written to it; 2 for a wrong command line or\n"
                "outputs that would land on an input or on each other (nothing is written); 128 + the signal\n"
                "when SIGINT (130), SIGTERM (143) or SIGHUP (129) ended the run (on Windows Ctrl+C and\n"
                "Ctrl+Break 130, the console's closing 143): files finished by then are whole, and no temporary\n"
                "file is left. Messages go to standard error, data to standard output; a reader of standard\n"
                "output that goes away ends the run without a message.\n");
}

// The FreeType that this process runs on, which for a shared library can be
// another than the one it was built with; empty when FreeType does not start.
std::string RunningFreeTypeVersion() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return std::string();
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

bool WantsHelp(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word == "--") {
            return false;
        }
        if (word == "--help" || word == "-h") {
            return true;
        }
    }
    return false;
}

#ifdef _WIN32
// The words of the UTF-16 command line in UTF-8, which is how quillorc keeps
// names and texts; the file system gets them back in UTF-16, so every name it
// can hold opens, whatever the system's code page.
void CommandLineWords(std::vector<std::string>& words) {
    for (const std::wstring& word : SplitCommandLine(GetCommandLineW())) {
        words.push_back(Utf8FromWide(word));
    }
}
#else
bool CommandLineWords(int argc, char** argv, std::vector<std::string>& words) {
    words.assign(argv + 1, argv + argc);
    return true;
}
#endif

int RunCommandLine(const std::vector<std::string>& words) {
    if (words.empty()) {
        return ReportUsageError("no command given", nullptr);
    }
    if (words[0] == "--help" || words[0] == "-h") {
        PrintHelp();
        return kExitSuccess;
    }
    if (words[0] == "--version") {
        const std::string freetype = RunningFreeTypeVersion();
        PrintOutput("quillorc %s (FreeType %s)\n", QUILLOR_VERSION_STRING, freetype.empty() ? "unavailable" : freetype.c_str());
        return kExitSuccess;
    }
    for (const CommandSpec* command : AllCommands()) {
        if (words[0] != command->Name) {
            continue;
        }
        const std::vector<std::string> rest(words.begin() + 1, words.end());
        if (WantsHelp(rest)) {
            PrintOutput("%s", CommandHelp(*command).c_str());
            return kExitSuccess;
        }
        ParsedArguments parsed;
        std::string problem;
        if (!ParseArguments(*command, rest, parsed, problem)) {
            return ReportUsageError(problem, command);
        }
        return command->Run(parsed);
    }
    return ReportUsageError("unknown command '" + words[0] + "'", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    SetUpStandardStreams();
    EndCleanlyOnInterrupt();
    std::vector<std::string> words;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    CommandLineWords(words);
#else
    CommandLineWords(argc, argv, words);
#endif
    return FinishOutput(RunCommandLine(words));
}
