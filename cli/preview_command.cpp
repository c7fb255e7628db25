// quillorc preview: a BMF file's proof sheet as a PNG.
#include <string>

#include "cli_commands.h"
#include "cli_files.h"
#include "cli_report.h"
#include "proof_sheet.h"

namespace {

// Everything wrong with the command line is refused first, as a usage error, before the font is
// loaded or the sheet written. Only failures of the work itself return kExitFailure.
int RunPreview(const ParsedArguments& arguments) {
    const std::string& path = arguments.Positionals[0];
    const std::string* output = arguments.Value("--output");
    if (output == nullptr || output->empty()) {
        return ReportUsageError("preview needs the sheet's file: -o SHEET.png", &kPreviewCommand);
    }
    // Stays 1 without --scale. ParseWholeNumber is given the bounds 1 and kMaxSheetScale, so the
    // later cast to int loses nothing.
    long scale = 1;
    if (const std::string* text = arguments.Value("--scale")) {
        if (std::optional<std::string> error = ParseWholeNumber("--scale", *text, 1, kMaxSheetScale, scale)) {
            return ReportUsageError(*error, &kPreviewCommand);
        }
    }
    // Stands before the --force test, so --force cannot make the sheet replace its own source.
    if (IsSameFile(path, *output)) {
        return ReportUsageError("refusing to write the sheet '" + *output + "': it is the BMF file '" + path +
                                    "' itself",
                                &kPreviewCommand);
    }
    // The sheet replaces only a file that is a sheet (a PNG) unless told.
    if (!arguments.Has("--force")) {
        // When FileStart gives nothing there is nothing to protect and the run goes on. A start
        // shorter than the signature counts as not a PNG.
        if (std::optional<std::string> start = FileStart(*output, kPngSignatureSize)) {
            if (!IsPngSignature(*start)) {
                return ReportUsageError("refusing to write the sheet over '" + *output +
                                            "': it is there already and is not a PNG file (--force replaces it)",
                                        &kPreviewCommand);
            }
        }
    }
    // The text goes on undecoded; WriteBmfPreview turns it into codes. A given but empty text is
    // used as it is, not replaced by the default, and yields one empty line.
    const std::string* text = arguments.Value("--text");
    if (std::optional<std::string> problem =
            WriteBmfPreview(path, *output, text ? *text : kDefaultSampleText, static_cast<int>(scale))) {
        PrintProblem(*problem);
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace

// The help below spells out the limit 16 as a literal, so it must change together with
// kMaxSheetScale.
const CommandSpec kPreviewCommand = {
    "preview",
    "FILE.bmf -o SHEET.png [--text TEXT] [--scale N] [--force]",
    "Draws the proof sheet of a BMF file through the reader library: every glyph in a 16-column grid\n"
    "  by code with its code above it, the cell edges (gray), each glyph's advance over the line's\n"
    "  height (blue) and the baseline row (red), then a sample text laid out with the file's metrics.",
    1,
    1,
    {
        {"--output", "-o", "SHEET.png", "the PNG file to write (required)"},
        {"--text", nullptr, "TEXT",
         "the sample text; a line break in it starts a new line; outside Windows, UTF-8 characters up to U+00FF "
         "become their codes (default: \"" QUILLOR_DEFAULT_SAMPLE_TEXT "\")"},
        {"--scale", nullptr, "N", "enlarge the sheet N times, whole pixels, 1 to 16 (default: 1)"},
        {"--force", nullptr, nullptr,
         "replace SHEET.png even when the file there is not a PNG (default: such a file is refused, exit 2)"},
    },
    RunPreview,
};
