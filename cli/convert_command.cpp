// quillorc convert: the dialog's conversion, scriptable; one file for each
// font, face and size asked for.
#include <cctype>
#include <cstdint>
#include <map>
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
#include "font_face.h"
#include "proof_sheet.h"

namespace {

// Turns one command line into a list of conversions, runs them and reports what became of each.
// RunConvert drives it: ReadSettings checks the words and fills ConvertSettings, PlanFont settles
// which faces a font gives, and each font, face and size becomes a Job. CollisionProblem then
// looks at all the target paths, before anything is written. The jobs become ConversionRequests,
// which RunConversions carries out on its threads, or WriteCFontOutput for a C source. Jobs,
// requests and outcomes share one index from there on, so their order must not be changed
// separately.
constexpr long kMaxJobs = 256;

// The word that JSON gives for the charmap setting. It tells what the command line asked for, not
// which charmap a face ended up with: without --charmap the answer is "auto", whatever the font
// holds.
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
    // 1/64 is 0.015625, so six decimals hold each fraction exactly. The zeros in front have to be
    // kept: 769 is 12 and 1 * 15625, padded to "015625", which gives "12.015625". The largest
    // fraction, 63 * 15625 = 984375, still has six digits and fits the buffer with its end mark.
    std::string text = std::to_string(height / 64);
    int millionths = (height % 64) * 15625;
    if (millionths != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06d", millionths);
        std::string fraction(digits);
        // Zeros at the end are cut: 500000 becomes "5". The fraction is not zero here, so a digit
        // other than 0 is found and at least one digit stays.
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

// The search goes on behind the text just put in, so a replacement that itself contains the
// pattern is not replaced again and the loop ends. The pattern must not be empty, since an empty
// one is found at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// One size asked for, in two forms: the strings go into file names and messages, the numbers to
// the core. Whichever of --height, --size and --px was given, the numbers are brought to 1/64
// point and dots per inch, so the code after ReadSettings need not know which it was.
struct Size {
    std::string Text;   // as given, for {size}
    std::string Px;     // pixels per em, for {px}
    int Height;         // 1/64 point
    int Dpi;
};

// Filled by ReadSettings and only read afterwards. The converters on the job threads refer to
// Render rather than copy it, so the settings must outlive RunConversions and stay unchanged while
// it runs. The numbers that ParseWholeNumber fills are long for its sake and are narrowed to int
// once their range is checked.
struct ConvertSettings {
    std::vector<std::string> Fonts;  // in command-line order, folders and lists opened
    std::string Output;
    bool AllFaces = false;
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
    bool Strict = false;
    bool ToStandardOutput = false;  // -o -
    std::string Preview;  // the proof sheets' name, as OUT; empty for none
    bool COutput = false;  // --format c
    std::string Header;    // --header: the C header as well
    CFontOptions CFont;
};

constexpr char kStandardOutputName[] = "-";

// Pixels per em of a height at a resolution, as FreeType takes them (26.6,
// rounded), written as short as they go: "16", "16.5".
std::string PixelsText(int height, int dpi) {
    // Height times dpi over 72 turns 1/64 points into 1/64 pixels, and adding 36, half of 72,
    // rounds to the nearest. With 792 (12.375 points) at 96 DPI, 76032 + 36 over 72 gives 1056,
    // which PointsText writes as "16.5", as it divides by 64 for either unit. The product is taken
    // in long long so that it cannot overflow an int.
    const long long sixtyFourths = (static_cast<long long>(height) * dpi + 36) / 72;
    return PointsText(static_cast<int>(sixtyFourths));
}

// The same rounding as PixelsText, as a number for the JSON document; the two must stay alike, or
// {px} in a file name and "px" in the document would differ. 800 at 96 DPI is 1067 sixty-fourths,
// so 16.671875.
double PixelsPerEm(int height, int dpi) {
    return static_cast<double>((static_cast<long long>(height) * dpi + 36) / 72) / 64.0;
}

// The font file's name without its folder and its ending ("6x13.pcf.gz" is "6x13").
std::string FontName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
#ifdef _WIN32
    // On Windows a folder may also end in a backslash, and a drive letter's colon may stand right
    // before the name, as in "C:font.ttf". Whichever separator comes last counts.
    const std::size_t backslash = path.find_last_of("\\:");
    if (backslash != std::string::npos && (slash == std::string::npos || backslash > slash)) slash = backslash;
#endif
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts from the last dot on. A dot in first place is part of the name, so ".ttf" stays as it
    // is rather than becoming empty.
    auto dropEnding = [&name] {
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
    };
    std::string lowered;
    // The lowered copy serves only to recognise the ending, so "FONT.PCF.Z" counts as compressed
    // while the name keeps its own case. The cast to unsigned char is needed because tolower is
    // undefined for negative values, which bytes above 127 may be.
    for (char c : name) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool compressed = lowered.size() > 3 && (lowered.compare(lowered.size() - 3, 3, ".gz") == 0 ||
                                                   lowered.compare(lowered.size() - 2, 2, ".z") == 0);
    // A compressed font has two endings to lose: "6x13.pcf.gz" becomes "6x13.pcf" and then "6x13".
    // Any other name loses one, so "Sans.Bold.ttf" gives "Sans.Bold".
    if (compressed) dropEnding();
    dropEnding();
    return name;
}

// The fonts that the positionals name: a folder stands for its font files,
// "@FILE" for the names in FILE (one a line), anything else for itself.
bool ExpandFonts(const std::vector<std::string>& positionals, std::vector<std::string>& fonts, std::string& error) {
    for (const std::string& word : positionals) {
        std::vector<std::string> names;
        // A lone "@" is not a list but a name like any other. The names read from a list are not
        // looked at for "@" again, so lists do not nest; a folder named in a list is opened all
        // the same.
        if (word.size() > 1 && word[0] == '@') {
            const std::string list = word.substr(1);
            if (std::optional<std::string> problem = NamesInFile(list, names)) {
                error = list + ": " + *problem;
                return false;
            }
            if (names.empty()) {
                error = list + ": the list names no font";
                return false;
            }
        } else {
            names.push_back(word);
        }
        for (const std::string& name : names) {
            if (name.empty()) {
                error = "the font file must be named";
                return false;
            }
            if (!IsFolder(name)) {
                fonts.push_back(name);
                continue;
            }
            // FontFilesIn adds to the same vector that earlier words have filled, so only the
            // growth tells whether this folder gave anything. An empty folder is an error, since
            // it would otherwise drop out of the run without a word.
            const std::size_t before = fonts.size();
            if (std::optional<std::string> problem = FontFilesIn(name, fonts)) {
                error = name + ": " + *problem;
                return false;
            }
            if (fonts.size() == before) {
                error = name + ": the folder holds no font files";
                return false;
            }
        }
    }
    return true;
}

// Every check of the command line; false after the usage error is reported.
bool ReadSettings(const ParsedArguments& arguments, ConvertSettings& settings, int& status) {
    const CommandSpec* command = &kConvertCommand;
    // Reports the usage error and puts the exit status where the caller finds it. It returns false
    // so that each check can leave with "return fail(...)"; the first problem found is the only
    // one told.
    auto fail = [&](const std::string& message) {
        status = ReportUsageError(message, command);
        return false;
    };
    // Shared by the parsers below: each gives a message on failure and nothing on success, so an
    // assignment inside an if is true exactly when the value was refused.
    std::optional<std::string> error;
    if (const std::string* output = arguments.Value("--output")) {
        settings.Output = *output;
    } else {
        return fail("convert needs the output file: -o OUT");
    }
    if (settings.Output.empty()) {
        return fail("the font file and the output file must be named");
    }
    settings.ToStandardOutput = settings.Output == kStandardOutputName;
    std::string expandError;
    if (!ExpandFonts(arguments.Positionals, settings.Fonts, expandError)) {
        return fail(expandError);
    }
    if (const std::string* face = arguments.Value("--face")) {
        if (*face == "all") {
            settings.AllFaces = true;
        } else if ((error = ParseWholeNumber("--face", *face, 0, kMaxFaceIndex, settings.Face))) {
            return fail(*error + " (or all)");
        }
    }
    const std::string* height = arguments.Value("--height");
    const std::string* sizes = arguments.Value("--size");
    const std::string* px = arguments.Value("--px");
    const std::string* dpi = arguments.Value("--dpi");
    // Each comparison counts as 0 or 1, so the sum is the number of size options given. None is
    // fine, as the default height then applies.
    if ((height != nullptr) + (sizes != nullptr) + (px != nullptr) > 1) {
        return fail("give one of --height, --size and --px, not both");
    }
    if (px != nullptr && dpi != nullptr) {
        return fail("--px gives the pixels per em whatever the resolution: give either --px or --dpi, not both");
    }
    if (dpi != nullptr) {
        if ((error = ParseWholeNumber("--dpi", *dpi, 1, kMaxDpi, settings.Dpi))) return fail(*error);
    }
    // Taken after --dpi has been read, as the sizes below are worked out with it. --px does not
    // use it and sets 72 for its own sizes.
    const int dots = static_cast<int>(settings.Dpi);
    if (px != nullptr) {
        for (const std::string& text : SplitList(*px)) {
            long pixels = 0;
            if ((error = ParseWholeNumber("--px", text, 1, static_cast<long>(kMaxPixelsPerEm), pixels))) return fail(*error);
            // At 72 dots per inch a point is a pixel: the height is the pixels in 1/64.
            settings.Sizes.push_back({text, text, static_cast<int>(pixels) * 64, 72});
        }
    } else if (sizes != nullptr) {
        for (const std::string& text : SplitList(*sizes)) {
            Size size = {text, "", 0, dots};
            if ((error = ParsePointSize("--size", text, kMaxPoints, size.Height))) return fail(*error);
            size.Px = PixelsText(size.Height, dots);
            settings.Sizes.push_back(size);
        }
    } else {
        long value = 0;
        // The default passes through the same parser and range check as a given height. {size}
        // then gets points, not the raw number: 768 is written "12", the same text as --size 12
        // would leave.
        const std::string text = height ? *height : std::to_string(kDefaultHeight);
        if ((error = ParseWholeNumber("--height", text, kMinHeight, kMaxHeight, value))) {
            return fail(*error);
        }
        const int h = static_cast<int>(value);
        settings.Sizes.push_back({PointsText(h), PixelsText(h, dots), h, dots});
    }
    for (const Size& size : settings.Sizes) {
        // 4608 is 64 * 72, which takes 1/64 points times dots per inch to whole pixels: 768 * 96 /
        // 4608 is 16. Height and resolution have each passed a range of their own, but their
        // product has not been limited until here.
        const long long pixels = static_cast<long long>(size.Height) * size.Dpi / 4608;
        if (pixels > kMaxPixelsPerEm) {
            return fail(size.Text + " points at " + std::to_string(size.Dpi) + " DPI is " + std::to_string(pixels) +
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
    // Must come after --charmap has been read, because the two together decide whether a charset
    // makes sense. CharsetGiven sets an explicit --charset apart from the default one, which is
    // not held against a font without a Unicode charmap (see CharsetProblem).
    if (const std::string* charset = arguments.Value("--charset")) {
        if (settings.Render.Charmap == BmfCharmap::Font) {
            return fail("--charset applies to Unicode charmaps only; with --charmap font the codes are the font's own");
        }
        settings.Charset = *charset;
        settings.CharsetGiven = true;
    }
    std::string charsetError;
    // Runs for the default charset too, as it fills the table of characters that rendering goes
    // by. --codes has to follow it, since it strikes entries out of the finished table.
    if (!CharsetCharacters(settings.Charset, settings.Render.Characters, charsetError)) {
        return fail(charsetError);
    }
    if (const std::string* codes = arguments.Value("--codes")) {
        bool keep[256];
        if ((error = ParseCodeList("--codes", *codes, keep))) return fail(*error);
        for (int code = 0; code < 256; ++code) {
            if (!keep[code]) {
                // A code struck out is not asked for any more: RenderRequest passes over it when
                // it lists the missing glyphs, so --strict does not stumble on it. With --codes
                // 32-126, 95 codes remain at most.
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
    // hardware_concurrency may return 0 when the number is not known; one job is then used. A
    // large number does no harm with few files, since RunConversions starts no more threads than
    // there are requests.
    settings.Jobs = cores == 0 ? 1 : static_cast<long>(cores);
    if (const std::string* jobs = arguments.Value("--jobs")) {
        if ((error = ParseWholeNumber("-j", *jobs, 1, kMaxJobs, settings.Jobs))) return fail(*error);
    }
    settings.Json = arguments.Has("--json");
    settings.Quiet = arguments.Has("--quiet");
    settings.Strict = arguments.Has("--strict");

    // {name} and {face} are the same for all sizes of one face and so cannot keep them apart; only
    // {size} and {px} can. Names that still come out alike, such as two sizes with one {px}, are
    // caught later by CollisionProblem.
    const bool sizeNamed =
        settings.Output.find("{size}") != std::string::npos || settings.Output.find("{px}") != std::string::npos;
    if (settings.ToStandardOutput) {
        if (settings.Json) {
            return fail("-o - writes the BMF file to standard output, where --json cannot go too");
        }
        if (arguments.Has("--preview")) {
            return fail("-o - writes no file that --preview could draw");
        }
    } else if (settings.Sizes.size() > 1 && !sizeNamed) {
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
    // These options are refused rather than ignored without --format c, so that nobody takes a BMF
    // file for one with, say, 4 bits per pixel.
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
            // Cannot throw, as the text has just been found to be one of four single digits.
            settings.CFont.Bpp = std::stoi(*bpp);
        }
        if (settings.ToStandardOutput) {
            return fail("--format c writes files: name the source with -o FILE.c");
        }
        if (settings.Sizes.size() > 1) {
            return fail("--format c writes one size; give one --size");
        }
        if (arguments.Has("--preview")) {
            return fail("--preview draws BMF files; it does not go with --format c");
        }
        if (header != nullptr) {
            settings.Header = *header;
            // Compares the names as typed, which gives a clearer message for the plain mistake.
            // Two spellings of one file are left to CollisionProblem.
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
        if (settings.Sizes.size() > 1 && settings.Preview.find("{size}") == std::string::npos &&
            settings.Preview.find("{px}") == std::string::npos) {
            return fail("several sizes need {size} in the --preview name, so that each gets a sheet of its own");
        }
    }
    return true;
}

// One file to make: a face of a font at a size, and its sheet.
struct Job {
    std::size_t Font = 0;  // in settings.Fonts
    long Face = 0;
    std::size_t Size = 0;  // in settings.Sizes
    std::string Output;
    std::string Sheet;     // empty without --preview
};

// Fills in the placeholders of an output or sheet name. For fonts/6x13.pcf.gz with --size 12 --dpi
// 96, "{name}-{size}-{px}.bmf" becomes "6x13-12-16.bmf". Text without placeholders comes back
// unchanged.
std::string Substituted(const std::string& pattern, const std::string& font, long face, const Size& size) {
    std::string text = pattern;
    ReplaceAll(text, "{name}", FontName(font));
    ReplaceAll(text, "{face}", std::to_string(face));
    ReplaceAll(text, "{size}", size.Text);
    ReplaceAll(text, "{px}", size.Px);
    return text;
}

// What a font file offers before any job opens it: a reason it cannot be
// used, or the faces to convert.
struct FontPlan {
    // One reason for the whole font: RunConvert copies it into each of the font's requests, and
    // none of them is then converted. PlanFont adds a face even to a font that cannot be used,
    // because without a face there would be no job to report the reason.
    std::string Problem;
    std::vector<long> Faces;
};

// A charset says which Unicode character each code is: without a Unicode
// charmap the codes are the font's own, and it would be silently ignored.
std::string CharsetProblem(const ConvertSettings& settings, const std::string& font, long faceIndex) {
    // Asks only when the choice of charmap is left to the face and --charset was really given.
    // With --charmap font ReadSettings has already refused --charset, and with --charmap unicode
    // no fallback to the font's own codes was left open.
    if (!settings.CharsetGiven || settings.Render.Charmap != BmfCharmap::Automatic) {
        return {};
    }
    std::string problem;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return {};  // the conversion says so in the core's words
    }
    FT_Face face = nullptr;
    // A face that does not open leaves the problem empty here: the conversion will fail on it too
    // and report it in the core's words. The library and face belong to this call alone and are
    // released before it returns.
    if (OpenFontFaceByName(library, font.c_str(), faceIndex, &face) == 0) {
        const std::vector<std::string> choices = CharmapChoices(face);
        if (choices.empty() || choices.front() != "unicode") {
            problem = "face " + std::to_string(faceIndex) +
                      " has no Unicode charmap, so --charset does not apply: its codes are the font's own";
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return problem;
}

// Decides what to convert from a font before the output names are made, since --face all needs the
// number of faces. Problems go into the plan instead of ending the run, so one bad font does not
// keep the others from being converted.
FontPlan PlanFont(const ConvertSettings& settings, const std::string& font) {
    FontPlan plan;
    if (std::optional<std::string> problem = FontFileProblem(font)) {
        plan.Problem = *problem;
        plan.Faces.push_back(settings.AllFaces ? 0 : settings.Face);
        return plan;
    }
    // Stays -1 when FreeType does not start or the file does not open, which keeps "not known"
    // apart from a real count.
    long count = -1;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        FT_Face probe = nullptr;
        // Index -1 only counts the faces.
        if (OpenFontFaceByName(library, font.c_str(), -1, &probe) == 0) {
            count = probe->num_faces;
            FT_Done_Face(probe);
        }
        FT_Done_FreeType(library);
    }
    if (count < 0) {
        // The core's own loading says what is wrong with it.
        plan.Faces.push_back(settings.AllFaces ? 0 : settings.Face);
        return plan;
    }
    if (settings.AllFaces) {
        for (long face = 0; face < count; ++face) plan.Faces.push_back(face);
        // Stops at the first face that --charset cannot apply to. Since the problem counts for the
        // whole font, a file with faces 0 and 1 of which only 1 lacks a Unicode charmap gives
        // neither output.
        for (long face = 0; face < count && plan.Problem.empty(); ++face) {
            plan.Problem = CharsetProblem(settings, font, face);
        }
        return plan;
    }
    plan.Faces.push_back(settings.Face);
    // Faces count from 0, so the number of faces is itself out of range: face 4 of a file with
    // four gives "the font file has 4 faces (0 to 3): there is no face 4". The face stays in the
    // plan, so its output is still reported as not written.
    if (settings.Face >= count) {
        plan.Problem = "the font file has " + std::to_string(count) +
                       (count == 1 ? " face (0)" : " faces (0 to " + std::to_string(count - 1) + ")") +
                       ": there is no face " + std::to_string(settings.Face);
        return plan;
    }
    plan.Problem = CharsetProblem(settings, font, settings.Face);
    return plan;
}

std::string JobText(const ConvertSettings& settings, const Job& job) {
    return settings.Fonts[job.Font] + " face " + std::to_string(job.Face) + " at " + settings.Sizes[job.Size].Text;
}

// Outputs and sheets that would land on a font, on each other or on a file
// that is not theirs to replace: found before anything is written.
std::optional<std::string> CollisionProblem(const ConvertSettings& settings, const std::vector<Job>& jobs) {
    struct Target {
        std::string Path;
        std::string What;  // "the output of ..."
    };
    // Two ways to know a file again, each mapped to words that say whose it is. The comparable
    // path works for outputs that do not exist yet; the identity, where the system gives one, also
    // finds an existing file under another name.
    std::map<std::string, std::string> byName;
    std::vector<std::pair<FileIdentity, std::string>> byIdentity;
    // The pointer returned leads into byIdentity and holds only until the next entry is added, as
    // the vector may then move. claim is done with it before it adds anything.
    auto identityOwner = [&](const std::string& path) -> const std::string* {
        if (std::optional<FileIdentity> identity = IdentityOf(path)) {
            for (const auto& known : byIdentity) {
                if (known.first == *identity) return &known.second;
            }
        }
        return nullptr;
    };
    // The fonts first: nothing may be written over any of them.
    for (const std::string& font : settings.Fonts) {
        byName.emplace(ComparablePath(font), "the font file '" + font + "'");
        if (std::optional<FileIdentity> identity = IdentityOf(font)) {
            byIdentity.emplace_back(*identity, "the font file '" + font + "'");
        }
    }
    // Takes a path for one output, or says who has it already. The order of calls decides the
    // wording: the first to claim a path is its owner, the second gets the message.
    auto claim = [&](const std::string& path, const std::string& what) -> std::optional<std::string> {
        const std::string name = ComparablePath(path);
        auto found = byName.find(name);
        const std::string* owner = found != byName.end() ? &found->second : identityOwner(path);
        if (owner != nullptr) {
            // The owner's words are also the test: those of a font must begin with "the font file"
            // and no others may, or the wrong one of the two messages would appear.
            if (owner->rfind("the font file", 0) == 0) {
                return "refusing to write '" + path + "' (" + what + "): it is " + *owner + " itself";
            }
            return "'" + path + "' would be written twice: as " + *owner + " and as " + what +
                   "; put {name}, {face}, {size} or {px} in the names so that each gets a file of its own";
        }
        byName.emplace(name, what);
        if (std::optional<FileIdentity> identity = IdentityOf(path)) {
            byIdentity.emplace_back(*identity, what);
        }
        return std::nullopt;
    };
    // The name "-" stands for standard output here and not for a file, so there is no path to
    // claim.
    if (!settings.ToStandardOutput) {
        const std::string kind = settings.COutput ? "the C source of " : "the BMF file of ";
        for (const Job& job : jobs) {
            if (std::optional<std::string> problem = claim(job.Output, kind + JobText(settings, job))) {
                return problem;
            }
            // The header's path is the same for each job, but it is claimed once: a header goes
            // with --format c, and RunConvert has by then refused more than one job for that.
            if (!settings.Header.empty()) {
                if (std::optional<std::string> problem =
                        claim(settings.Header, "the C header of " + JobText(settings, job))) {
                    return problem;
                }
            }
        }
    }
    for (const Job& job : jobs) {
        if (job.Sheet.empty()) continue;
        if (std::optional<std::string> problem = claim(job.Sheet, "the proof sheet of " + JobText(settings, job))) {
            return problem;
        }
        // An existing PNG may be replaced, as it is probably the sheet of an earlier run. Any
        // other file whose start can be read is left alone, which guards against a font or text
        // named by mistake after --preview.
        if (std::optional<std::string> start = FileStart(job.Sheet, kPngSignatureSize)) {
            if (!IsPngSignature(*start)) {
                return "refusing to write the proof sheet over '" + job.Sheet +
                       "': it is there already and is not a PNG file";
            }
        }
    }
    return std::nullopt;
}

// One entry of "outputs". The first part repeats what was asked for and is there even when the
// font failed; the results follow. The keys keep the order in which they are added.
nlohmann::ordered_json OutputJson(const ConvertSettings& settings, const Job& job, const ConversionRequest& request,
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
        {"px", PixelsPerEm(request.Height, request.Dpi)},
        {"charset", settings.Charset},
        {"charmap", CharmapText(settings.Render.Charmap)},
        {"codes", settings.Codes.empty() ? "0-255" : settings.Codes},
        {"hinting", HintingName(settings.Render.Hinting)},
        {"mono", settings.Render.Mono},
        {"strict", settings.Strict},
        {"written", outcome.Written},
        {"problem", outcome.Problem.empty() ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(ToUtf8(outcome.Problem))},
        {"messages", messages},
    };
    (void)job;
    // Rendered and written are different things: a file that --strict refused has been rendered,
    // so its glyph count and missing codes are given although "written" is false and "bytes" null.
    // Without a rendering the same keys are there with null, so a reader finds one shape of entry.
    if (outcome.Rendered) {
        entry["glyphs"] = outcome.GlyphCount;
        entry["missing"] = outcome.Missing;
        entry["line_height"] = outcome.Header.LineHeight;
        entry["ascent"] = outcome.Header.Ascent;
        entry["descent"] = outcome.Header.Descent;
    } else {
        // One at a time: a chained assignment would add the keys last first.
        for (const char* key : {"glyphs", "missing", "line_height", "ascent", "descent"}) {
            entry[key] = nullptr;
        }
    }
    entry["bytes"] = outcome.Written ? nlohmann::ordered_json(outcome.FileSize) : nlohmann::ordered_json(nullptr);
    return entry;
}

// A job's lines on standard error: a written file's messages as the core said
// them (after its path when there are several files); a failed one's each as
// "quillorc: FILE: ...", FILE being the font when the font failed, else the output.
void ReportJob(const ConvertSettings& settings, bool several, const ConversionRequest& request,
               const ConversionOutcome& outcome) {
    if (outcome.Written) {
        // --quiet silences the messages of written files alone; the lines of a failed one below
        // are printed regardless.
        if (!settings.Quiet) {
            PrintMessages(outcome.Messages, several ? request.OutputPath : std::string());
        }
        return;
    }
    const std::string& file = outcome.FontFailed ? request.FontPath : request.OutputPath;
    std::vector<std::string> lines;
    if (!outcome.Problem.empty()) {
        // The command's own reason comes before the core's messages. All lines go out in a single
        // PrintMessages call, so they stay together.
        lines.push_back(outcome.Problem);
    }
    lines.insert(lines.end(), outcome.Messages.begin(), outcome.Messages.end());
    PrintMessages(lines, "quillorc: " + file);
}

int RunConvert(const ParsedArguments& arguments) {
    ConvertSettings settings;
    int status = kExitUsage;
    if (!ReadSettings(arguments, settings, status)) {
        return status;
    }
    std::vector<FontPlan> plans;
    std::vector<Job> jobs;
    // The nesting sets the order of the reports and of the JSON entries: by font, then face, then
    // size. Two fonts with one face each and --size 10,12 make four jobs, both sizes of the first
    // font leading.
    for (std::size_t font = 0; font < settings.Fonts.size(); ++font) {
        plans.push_back(PlanFont(settings, settings.Fonts[font]));
        for (long face : plans.back().Faces) {
            for (std::size_t size = 0; size < settings.Sizes.size(); ++size) {
                Job job;
                job.Font = font;
                job.Face = face;
                job.Size = size;
                job.Output = settings.ToStandardOutput
                                 ? settings.Output
                                 : Substituted(settings.Output, settings.Fonts[font], face, settings.Sizes[size]);
                if (!settings.Preview.empty()) {
                    job.Sheet = Substituted(settings.Preview, settings.Fonts[font], face, settings.Sizes[size]);
                }
                jobs.push_back(job);
            }
        }
    }
    // Can be checked only now, as folders, lists and --face all show how many files they make once
    // they have been opened. The same goes for --format c below.
    if (settings.ToStandardOutput && jobs.size() > 1) {
        return ReportUsageError("-o - writes one BMF file, and this command line makes " +
                                    std::to_string(jobs.size()),
                                &kConvertCommand);
    }
    if (settings.COutput && jobs.size() > 1) {
        return ReportUsageError("--format c writes one font at one size, and this command line makes " +
                                    std::to_string(jobs.size()),
                                &kConvertCommand);
    }
    if (std::optional<std::string> problem = CollisionProblem(settings, jobs)) {
        return ReportUsageError(*problem, &kConvertCommand);
    }

    std::vector<ConversionRequest> requests;
    for (const Job& job : jobs) {
        const Size& size = settings.Sizes[job.Size];
        ConversionRequest request;
        request.FontPath = settings.Fonts[job.Font];
        request.FaceIndex = static_cast<int>(job.Face);
        request.Height = size.Height;
        request.Dpi = size.Dpi;
        request.OutputPath = job.Output;
        // A font refused in planning still gets its requests: the job hands the reason back as an
        // outcome, so the failure is reported in its turn among the others.
        request.FontProblem = plans[job.Font].Problem;
        request.Strict = settings.Strict;
        request.KeepBytes = settings.ToStandardOutput;
        requests.push_back(request);
    }

    if (settings.COutput) {
        // One font at one size: rendered and written on this thread.
        CFontOutputRequest request;
        request.Conversion = requests[0];
        request.HeaderPath = settings.Header;
        request.Options = settings.CFont;
        const ConversionOutcome outcome = WriteCFontOutput(request, settings.Render);
        ReportJob(settings, false, requests[0], outcome);
        if (settings.Json) {
            nlohmann::ordered_json entry = OutputJson(settings, jobs[0], requests[0], outcome);
            // Added after the shared keys, and only for C output; entries of BMF files have no
            // "format" key.
            entry["format"] = "c";
            entry["name"] = settings.CFont.Name;
            entry["bpp"] = settings.CFont.Bpp;
            entry["header"] = settings.Header.empty() ? nlohmann::ordered_json(nullptr)
                                                      : nlohmann::ordered_json(ToUtf8(settings.Header));
            PrintJson({{"outputs", nlohmann::ordered_json::array({entry})}});
        }
        return outcome.Written ? kExitSuccess : kExitFailure;
    }

    const bool several = requests.size() > 1;
    // Declared before the callbacks, which refer to it. With a single file, with --quiet or when
    // standard error goes to a file or pipe it is disabled, and its calls do nothing.
    ProgressLine progress(several && !settings.Quiet && StandardErrorIsTerminal());
    ConversionCallbacks callbacks;
    callbacks.Progress = [&](std::size_t done, std::size_t total) { progress.Show(done, total); };
    // RunConversions calls this on the calling thread and in the order of the requests, so it may
    // print and touch the progress line without a lock. The line is wiped first, or the message
    // would be written over its remains.
    callbacks.Finished = [&](std::size_t index, const ConversionOutcome& outcome) {
        if (settings.Quiet && outcome.Written) {
            return;
        }
        progress.Clear();
        ReportJob(settings, several, requests[index], outcome);
    };
    std::vector<ConversionOutcome> outcomes =
        RunConversions(requests, settings.Render, static_cast<int>(settings.Jobs), callbacks);
    progress.Clear();

    bool allWritten = true;
    std::size_t missing = 0;
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        allWritten = allWritten && outcomes[i].Written;
        // Only written files count, since the summary speaks of codes without a glyph "in them". A
        // code missing from three files adds three.
        missing += outcomes[i].Written ? outcomes[i].Missing.size() : 0;
        entries.push_back(OutputJson(settings, jobs[i], requests[i], outcomes[i]));
        if (settings.ToStandardOutput && outcomes[i].Written) {
            // A failed write does not show in allWritten: WriteOutput keeps the first failure, and
            // FinishOutput turns it into a message and a status.
            WriteOutput(outcomes[i].Bytes.data(), outcomes[i].Bytes.size());
        }
        if (jobs[i].Sheet.empty()) {
            continue;
        }
        // Each written file's sheet, drawn from the file itself through the reader.
        bool drawn = false;
        // Without a written file there is nothing to draw. The check also keeps an older file at
        // the same path from being drawn as if it were this run's result.
        if (outcomes[i].Written) {
            if (std::optional<std::string> problem =
                    WriteBmfPreview(requests[i].OutputPath, jobs[i].Sheet, kDefaultSampleText, 1)) {
                PrintProblem(*problem);
            } else {
                drawn = true;
            }
        }
        // A sheet that could not be drawn makes the exit status a failure even though the BMF file
        // stands. The JSON entry keeps the two apart, with "written" true and "preview" null.
        allWritten = allWritten && drawn;
        entries.back()["preview"] =
            drawn ? nlohmann::ordered_json(ToUtf8(jobs[i].Sheet)) : nlohmann::ordered_json(nullptr);
    }
    if (several && !settings.Quiet) {
        std::size_t written = 0;
        for (const ConversionOutcome& outcome : outcomes) written += outcome.Written ? 1 : 0;
        // The summary carries "quillorc: " itself, so it is printed with an empty prefix. Example:
        // "quillorc: 5 of 6 files written; 12 codes asked for have no glyph in them".
        std::string summary = "quillorc: " + std::to_string(written) + " of " + std::to_string(outcomes.size()) +
                              " files written";
        if (missing > 0) {
            summary += "; " + std::to_string(missing) + " codes asked for have no glyph in them";
        }
        PrintMessages({summary}, std::string());
    }
    if (settings.Json) {
        // The document is printed once, after all sheets are drawn, because "preview" is added to
        // the entries in the loop above.
        PrintJson({{"outputs", entries}});
    }
    return allWritten ? kExitSuccess : kExitFailure;
}

}  // namespace

// ReadSettings looks options up by the long names in this table, so a name changed here must be
// changed there too. The defaults in the help texts are written by hand, while the code takes its
// own from constants such as kDefaultHeight and kDefaultDpi; a change to one needs the other.
const CommandSpec kConvertCommand = {
    "convert",
    "FONT... -o OUT [options]",
    "Converts a face of each FONT into the BMF file OUT, byte for byte as the dialog does. A FONT that\n"
    "  is a folder stands for its font files (by their endings, sorted by name), @LIST for the names\n"
    "  in the file LIST (one a line; blank lines and lines starting with # skipped). Outputs are made\n"
    "  for every font, face and size, up to -j at once, and reported in command-line order; missing\n"
    "  folders of OUT are made. Before anything is written, a file that two outputs or sheets would\n"
    "  share, or an output that is an input font, stops the run (exit 2). A file that is not written\n"
    "  says so as \"quillorc: FILE: reason\" (FILE the font when it could not be opened). Several\n"
    "  files end with a line that counts them and the codes asked for that have no glyph.",
    1,
    static_cast<std::size_t>(-1),
    {
        {"--output", "-o", "OUT",
         "the BMF file to write, or - for standard output (one file only); {name} is replaced by the font "
         "file's name without its ending, {face} by the face index, {size} by the size as given and {px} by "
         "the pixels per em (required)"},
        {"--face", nullptr, "N|all", "the face of FONT, counted from 0, or all of its faces (default: 0)"},
        {"--height", nullptr, "H", "the height in 1/64 point, as in the dialog (default: 768, that is 12 points)"},
        {"--size", nullptr, "PT[,PT...]",
         "the size in points instead of --height, decimals allowed; several sizes write one file each and OUT "
         "must then hold {size} (default: none, --height applies)"},
        {"--px", nullptr, "N[,N...]",
         "the size in pixels per em instead of --height, whatever the resolution (--dpi is refused with it); "
         "several write one file each (default: none, --height applies)"},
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
        {"--strict", nullptr, nullptr,
         "a file that lacks a glyph for any code asked for (by --charset and --codes) is not written, and the "
         "codes are listed; exit 1 (default: such codes are left out of the file)"},
        {"--format", nullptr, "FORMAT",
         "bmf, or c for C99 source that firmware compiles with the reader's bmf_cfont.h (one font at one size); "
         "OUT ending in .h gets the header alone (default: bmf)"},
        {"--name", nullptr, "IDENT", "--format c: the C identifier of the font object (default: none; --format c needs it)"},
        {"--bpp", nullptr, "N", "--format c: bits per pixel, 1, 2, 4 or 8 (default: 8)"},
        {"--header", nullptr, "H", "--format c: also write the header declaring the font to H (default: none)"},
        {"--preview", nullptr, "PNG",
         "also draw each written file's proof sheet into PNG, as quillorc preview does; {name}, {face}, {size} "
         "and {px} as in OUT; an existing file there that is not a PNG is refused (default: none)"},
    },
    RunConvert,
};
