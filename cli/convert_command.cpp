// quillorc convert: the dialog's conversion, scriptable; one file per size.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bmf_export.h"
#include "c_font_output.h"
#include "cli_charset.h"
#include "cli_commands.h"
#include "cli_face_info.h"
#include "cli_files.h"
#include "cli_report.h"
#include "conversion_limits.h"
#include "conversion_jobs.h"
#include "proof_sheet.h"

namespace {

constexpr long kMaxJobs = 256;

const char* CharmapText(BmfCharmap charmap) {
    switch (charmap) {
    case BmfCharmap::Unicode: return "unicode";
    case BmfCharmap::Font: return "font";
    default: return "auto";
    }
}

const char* HintingName(BmfHinting hinting) {
    switch (hinting) {
    case BmfHinting::Light: return "light";
    case BmfHinting::None: return "none";
    default: return "default";
    }
}

// A height in 1/64 point as points, exactly and as short as it goes: 768 is "12", 800 "12.5".
std::string PointsText(int height) {
    std::string text = std::to_string(height / 64);
    int millionths = (height % 64) * 15625;
    if (millionths != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06d", millionths);
        std::string fraction(digits);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

struct Size {
    std::string Text;  // as given, for {size}
    int Height;        // 1/64 point
};

struct ConvertSettings {
    std::string Font;
    std::string Output;
    long Face = 0;
    std::vector<Size> Sizes;
    long Dpi = kDefaultDpi;
    std::string Charset = kLatin1Charset;
    bool CharsetGiven = false;
    std::string Codes;  // as given; empty for all
    BmfRenderOptions Render;
    long Jobs = 1;
    bool Json = false;
    bool Quiet = false;
    std::string Preview;  // the proof sheets' name, as OUT; empty for none
    bool COutput = false;  // --format c
    std::string Header;    // --header: the C header as well
    CFontOptions CFont;
};

// Every check of the command line; false after the usage error is reported.
bool ReadSettings(const ParsedArguments& arguments, ConvertSettings& settings, int& status) {
    const CommandSpec* command = &kConvertCommand;
    auto fail = [&](const std::string& message) {
        status = ReportUsageError(message, command);
        return false;
    };
    std::optional<std::string> error;
    settings.Font = arguments.Positionals[0];
    if (const std::string* output = arguments.Value("--output")) {
        settings.Output = *output;
    } else {
        return fail("convert needs the output file: -o OUT");
    }
    if (settings.Output.empty() || settings.Font.empty()) {
        return fail("the font file and the output file must be named");
    }
    if (const std::string* face = arguments.Value("--face")) {
        if ((error = ParseWholeNumber("--face", *face, 0, kMaxFaceIndex, settings.Face))) return fail(*error);
    }
    const std::string* height = arguments.Value("--height");
    const std::string* sizes = arguments.Value("--size");
    if (height != nullptr && sizes != nullptr) {
        return fail("give either --height or --size, not both");
    }
    if (sizes != nullptr) {
        for (const std::string& text : SplitList(*sizes)) {
            Size size = {text, 0};
            if ((error = ParsePointSize("--size", text, kMaxPoints, size.Height))) return fail(*error);
            settings.Sizes.push_back(size);
        }
    } else {
        long value = 0;
        const std::string text = height ? *height : std::to_string(kDefaultHeight);
        if ((error = ParseWholeNumber("--height", text, kMinHeight, kMaxHeight, value))) {
            return fail(*error);
        }
        settings.Sizes.push_back({PointsText(static_cast<int>(value)), static_cast<int>(value)});
    }
    if (const std::string* dpi = arguments.Value("--dpi")) {
        if ((error = ParseWholeNumber("--dpi", *dpi, 1, kMaxDpi, settings.Dpi))) return fail(*error);
    }
    for (const Size& size : settings.Sizes) {
        const long long pixels = static_cast<long long>(size.Height) * settings.Dpi / 4608;
        if (pixels > kMaxPixelsPerEm) {
            return fail(size.Text + " points at " + std::to_string(settings.Dpi) + " DPI is " + std::to_string(pixels) +
                        " pixels per em; a BMF glyph holds at most 255 pixels each way, so at most " +
                        std::to_string(kMaxPixelsPerEm) + " pixels per em are converted");
        }
    }
    if (const std::string* charmap = arguments.Value("--charmap")) {
        if (*charmap == "unicode") {
            settings.Render.Charmap = BmfCharmap::Unicode;
        } else if (*charmap == "font") {
            settings.Render.Charmap = BmfCharmap::Font;
        } else {
            return fail("--charmap wants unicode or font, not '" + *charmap + "'");
        }
    }
    if (const std::string* charset = arguments.Value("--charset")) {
        if (settings.Render.Charmap == BmfCharmap::Font) {
            return fail("--charset applies to Unicode charmaps only; with --charmap font the codes are the font's own");
        }
        settings.Charset = *charset;
        settings.CharsetGiven = true;
    }
    std::string charsetError;
    if (!CharsetCharacters(settings.Charset, settings.Render.Characters, charsetError)) {
        return fail(charsetError);
    }
    if (const std::string* codes = arguments.Value("--codes")) {
        bool keep[256];
        if ((error = ParseCodeList("--codes", *codes, keep))) return fail(*error);
        for (int code = 0; code < 256; ++code) {
            if (!keep[code]) {
                settings.Render.Characters[code] = kBmfNoCharacter;
            }
        }
        settings.Codes = *codes;
    }
    if (const std::string* hinting = arguments.Value("--hinting")) {
        if (*hinting == "default") {
            settings.Render.Hinting = BmfHinting::Default;
        } else if (*hinting == "light") {
            settings.Render.Hinting = BmfHinting::Light;
        } else if (*hinting == "none") {
            settings.Render.Hinting = BmfHinting::None;
        } else {
            return fail("--hinting wants default, light or none, not '" + *hinting + "'");
        }
    }
    settings.Render.Mono = arguments.Has("--mono");
    const unsigned cores = std::thread::hardware_concurrency();
    settings.Jobs = cores == 0 ? 1 : static_cast<long>(cores);
    if (const std::string* jobs = arguments.Value("--jobs")) {
        if ((error = ParseWholeNumber("-j", *jobs, 1, kMaxJobs, settings.Jobs))) return fail(*error);
    }
    settings.Json = arguments.Has("--json");
    settings.Quiet = arguments.Has("--quiet");

    if (settings.Sizes.size() > 1 && settings.Output.find("{size}") == std::string::npos) {
        return fail("several sizes need {size} in the output name, so that each gets a file of its own");
    }
    const std::string* format = arguments.Value("--format");
    if (format != nullptr && *format != "bmf" && *format != "c") {
        return fail("--format wants bmf or c, not '" + *format + "'");
    }
    settings.COutput = format != nullptr && *format == "c";
    const std::string* name = arguments.Value("--name");
    const std::string* bpp = arguments.Value("--bpp");
    const std::string* header = arguments.Value("--header");
    if (!settings.COutput && (name != nullptr || bpp != nullptr || header != nullptr)) {
        return fail("--name, --bpp and --header are for --format c; a BMF file always has 8 bits per pixel");
    }
    if (settings.COutput) {
        if (name == nullptr) {
            return fail("--format c needs the font's C identifier: --name IDENT");
        }
        if (std::optional<std::string> problem = CIdentifierProblem(*name)) return fail(*problem);
        settings.CFont.Name = *name;
        if (bpp != nullptr) {
            if (*bpp != "1" && *bpp != "2" && *bpp != "4" && *bpp != "8") {
                return fail("--bpp wants 1, 2, 4 or 8, not '" + *bpp + "'");
            }
            settings.CFont.Bpp = std::stoi(*bpp);
        }
        if (settings.Sizes.size() > 1) {
            return fail("--format c writes one size; give one --size");
        }
        if (arguments.Has("--preview")) {
            return fail("--preview draws BMF files; it does not go with --format c");
        }
        if (header != nullptr) {
            settings.Header = *header;
            if (settings.Header.empty() || settings.Header == settings.Output) {
                return fail("--header needs a file name of its own for the C header");
            }
        }
    }
    if (const std::string* preview = arguments.Value("--preview")) {
        settings.Preview = *preview;
        if (settings.Preview.empty() || settings.Preview == settings.Output) {
            return fail("--preview needs a file name of its own for the proof sheet");
        }
        if (settings.Sizes.size() > 1 && settings.Preview.find("{size}") == std::string::npos) {
            return fail("several sizes need {size} in the --preview name, so that each gets a sheet of its own");
        }
    }
    return true;
}

std::vector<ConversionRequest> MakeRequests(const ConvertSettings& settings) {
    std::vector<ConversionRequest> requests;
    for (const Size& size : settings.Sizes) {
        ConversionRequest request;
        request.FontPath = settings.Font;
        request.FaceIndex = static_cast<int>(settings.Face);
        request.Height = size.Height;
        request.Dpi = static_cast<int>(settings.Dpi);
        request.OutputPath = settings.Output;
        ReplaceAll(request.OutputPath, "{size}", size.Text);
        ReplaceAll(request.OutputPath, "{face}", std::to_string(settings.Face));
        requests.push_back(request);
    }
    return requests;
}

// Problems of the outputs that are plain before anything is opened.
std::optional<std::string> OutputProblem(const ConvertSettings& settings,
                                         const std::vector<ConversionRequest>& requests) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (requests[i].OutputPath == requests[j].OutputPath) {
                return "two sizes would both be written to '" + requests[i].OutputPath + "'";
            }
        }
        if (!settings.Header.empty() && IsSameFile(settings.Header, settings.Font)) {
            return "refusing to write '" + settings.Header + "': it is the font file '" + settings.Font + "' itself";
        }
        if (IsSameFile(requests[i].OutputPath, settings.Font)) {
            return "refusing to write '" + requests[i].OutputPath + "': it is the font file '" + settings.Font +
                   "' itself";
        }
    }
    return std::nullopt;
}

// A problem of the font file as a whole, for every output; nothing when
// the font's own driver is to have its say.
std::optional<std::string> FontProblem(const ConvertSettings& settings) {
    if (std::optional<std::string> problem = FontFileProblem(settings.Font)) {
        return problem;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return std::nullopt;  // the conversion says so in the core's words
    }
    std::optional<std::string> problem;
    FT_Face probe = nullptr;
    // Index -1 only counts the faces.
    if (FT_New_Face(library, settings.Font.c_str(), -1, &probe) == 0) {
        const long count = probe->num_faces;
        if (settings.Face >= count) {
            problem = "the font file '" + settings.Font + "' has " + std::to_string(count) +
                      (count == 1 ? " face (0)" : " faces (0 to " + std::to_string(count - 1) + ")") +
                      ": there is no face " + std::to_string(settings.Face);
        }
        FT_Done_Face(probe);
    }
    // A charset says which Unicode character each code is: without a Unicode
    // charmap the codes are the font's own, and it would be silently ignored.
    FT_Face face = nullptr;
    if (!problem && settings.CharsetGiven && settings.Render.Charmap == BmfCharmap::Automatic &&
        FT_New_Face(library, settings.Font.c_str(), settings.Face, &face) == 0) {
        const std::vector<std::string> choices = CharmapChoices(face);
        if (choices.empty() || choices.front() != "unicode") {
            problem = "face " + std::to_string(settings.Face) + " of '" + settings.Font +
                      "' has no Unicode charmap, so --charset does not apply: its codes are the font's own";
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return problem;
}

nlohmann::ordered_json OutputJson(const ConvertSettings& settings, const ConversionRequest& request,
                          const ConversionOutcome& outcome) {
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const std::string& message : outcome.Messages) {
        messages.push_back(ToUtf8(message));
    }
    nlohmann::ordered_json entry = {
        {"path", ToUtf8(request.OutputPath)},
        {"font", ToUtf8(request.FontPath)},
        {"face", request.FaceIndex},
        {"height", request.Height},
        {"dpi", request.Dpi},
        {"charset", settings.Charset},
        {"charmap", CharmapText(settings.Render.Charmap)},
        {"codes", settings.Codes.empty() ? "0-255" : settings.Codes},
        {"hinting", HintingName(settings.Render.Hinting)},
        {"mono", settings.Render.Mono},
        {"written", outcome.Written},
        {"messages", messages},
    };
    if (outcome.Rendered) {
        entry["glyphs"] = outcome.GlyphCount;
        entry["line_height"] = outcome.Header.LineHeight;
        entry["ascent"] = outcome.Header.Ascent;
        entry["descent"] = outcome.Header.Descent;
    } else {
        entry["glyphs"] = entry["line_height"] = entry["ascent"] = entry["descent"] = nullptr;
    }
    entry["bytes"] = outcome.Written ? nlohmann::ordered_json(outcome.FileSize) : nlohmann::ordered_json(nullptr);
    return entry;
}

int RunConvert(const ParsedArguments& arguments) {
    ConvertSettings settings;
    int status = kExitUsage;
    if (!ReadSettings(arguments, settings, status)) {
        return status;
    }
    const std::vector<ConversionRequest> requests = MakeRequests(settings);
    if (std::optional<std::string> problem = OutputProblem(settings, requests)) {
        return ReportUsageError(*problem, &kConvertCommand);
    }

    std::vector<ConversionOutcome> outcomes;
    if (std::optional<std::string> problem = FontProblem(settings)) {
        PrintProblem(*problem);
        outcomes.resize(requests.size());
        for (ConversionOutcome& outcome : outcomes) {
            outcome.Messages.push_back(*problem);
        }
    } else if (settings.COutput) {
        CFontOutputRequest request;
        request.Conversion = requests[0];
        request.HeaderPath = settings.Header;
        request.Options = settings.CFont;
        outcomes.push_back(WriteCFontOutput(request, settings.Render));
        if (!settings.Quiet || !outcomes[0].Written) {
            PrintMessages(outcomes[0].Messages, std::string());
        }
    } else {
        const bool several = requests.size() > 1;
        ProgressLine progress(several && !settings.Quiet && StandardErrorIsTerminal());
        ConversionCallbacks callbacks;
        callbacks.Progress = [&](std::size_t done, std::size_t total) { progress.Show(done, total); };
        callbacks.Finished = [&](std::size_t index, const ConversionOutcome& outcome) {
            if (settings.Quiet && outcome.Written) {
                return;
            }
            progress.Clear();
            PrintMessages(outcome.Messages, several ? requests[index].OutputPath : std::string());
        };
        outcomes = RunConversions(requests, settings.Render, static_cast<int>(settings.Jobs), callbacks);
    }

    bool allWritten = true;
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        allWritten = allWritten && outcomes[i].Written;
        entries.push_back(OutputJson(settings, requests[i], outcomes[i]));
        if (settings.Preview.empty()) {
            continue;
        }
        // Each written file's sheet, drawn from the file itself through the reader.
        std::string sheet = settings.Preview;
        ReplaceAll(sheet, "{size}", settings.Sizes[i].Text);
        ReplaceAll(sheet, "{face}", std::to_string(settings.Face));
        bool drawn = false;
        if (outcomes[i].Written) {
            if (std::optional<std::string> problem =
                    WriteBmfPreview(requests[i].OutputPath, sheet, kDefaultSampleText, 1)) {
                PrintProblem(*problem);
            } else {
                drawn = true;
            }
        }
        allWritten = allWritten && drawn;
        entries.back()["preview"] = drawn ? nlohmann::ordered_json(ToUtf8(sheet)) : nlohmann::ordered_json(nullptr);
    }
    if (settings.Json) {
        PrintJson({{"outputs", entries}});
    }
    return allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace

const CommandSpec kConvertCommand = {
    "convert",
    "FONT -o OUT [options]",
    "Converts a face of FONT into the BMF file OUT, byte for byte as the dialog does.",
    1,
    1,
    {
        {"--output", "-o", "OUT",
         "the BMF file to write; {size} is replaced by the size and {face} by the face index (required)"},
        {"--face", nullptr, "N", "the face of FONT, counted from 0 (default: 0)"},
        {"--height", nullptr, "H", "the height in 1/64 point, as in the dialog (default: 768, that is 12 points)"},
        {"--size", nullptr, "PT[,PT...]",
         "the size in points instead of --height, decimals allowed; several sizes write one file each and OUT "
         "must then hold {size} (default: none, --height applies)"},
        {"--dpi", nullptr, "D", "the resolution in dots per inch (default: 72)"},
        {"--charmap", nullptr, "MAP",
         "unicode (code c is the character --charset says) or font (the font's own code c; U+F000 + c in a symbol "
         "font, as Windows maps them) (default: unicode where the face has a Unicode charmap, else font)"},
        kCharsetOption,
        {"--codes", nullptr, "LIST", "keep only these codes, such as 32-126,160-255 (default: 0-255)"},
        {"--hinting", nullptr, "MODE", "default, light or none (default: default, FreeType's own hinting)"},
        {"--mono", nullptr, nullptr, "render in black and white, stored as coverage 0 or 255 (default: 256 levels)"},
        {"--jobs", "-j", "N", "convert up to N files at once (default: the number of cores)"},
        kJsonOption,
        {"--quiet", nullptr, nullptr, "print only the messages of files that were not written (default: all)"},
        {"--format", nullptr, "FORMAT",
         "bmf, or c for C99 source that firmware compiles with the reader's bmf_cfont.h; OUT ending in .h "
         "gets the header alone (default: bmf)"},
        {"--name", nullptr, "IDENT", "--format c: the C identifier of the font object (default: none; --format c needs it)"},
        {"--bpp", nullptr, "N", "--format c: bits per pixel, 1, 2, 4 or 8 (default: 8)"},
        {"--header", nullptr, "H", "--format c: also write the header declaring the font to H (default: none)"},
        {"--preview", nullptr, "PNG",
         "also draw each written file's proof sheet into PNG, as quillorc preview does; {size} and {face} as in "
         "OUT (default: none)"},
    },
    RunConvert,
};
