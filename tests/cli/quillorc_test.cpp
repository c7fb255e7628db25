// quillorc end to end: the real program run as a child process (under Wine
// for the Windows build), its files compared with what the core writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <signal.h>
#include <time.h>
#endif

#include <nlohmann/json.hpp>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "bmf_export.h"
#include "cli_charset.h"
#include "cli_command_line.h"
#include "cli_commands.h"
#include "conversion_test_support.h"
#include "file_names.h"
#include "font_face.h"
#include "quillor_version.h"
#include "quillorc_runner.h"

namespace {

using quillor_test::BmfFile;
using quillor_test::CapturingLog;
using quillor_test::Fixture;
using quillor_test::Lines;
using quillor_test::QuillorcRun;
using quillor_test::RunQuillorc;
using quillor_test::TempFolder;
using Words = std::vector<std::string>;

const std::string& kSans = quillor_test::kDejaVuSans;
// A bitmap font whose single charmap is KOI8-R, as NamesEachFacesCharmaps checks. Tests use it
// where a face has no Unicode charmap, so replacing it with a Unicode build of the same font would
// change what they expect.
const std::string kKoi8R = quillor_test::kFontDir + "/X11/misc/6x13-KOI8-R.pcf.gz";

// The expected side of the comparisons: a test runs quillorc, makes the same conversion in this
// process through CoreConvert, and compares the bytes and the messages. Nothing is stored as a
// golden file, so a deliberate change in the core moves both sides together.
struct CoreResult {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::string> Messages;
    std::string Path;  // where the core wrote, which its last line names

    // The messages as they read for a file written at path instead.
    std::vector<std::string> MessagesAt(const std::string& path) const {
        // Works on a copy, so one result can be reworded for several paths. A message that does
        // not contain Path passes through unchanged, and in one that does only the first
        // occurrence is replaced: "Wrote TMP/core.bmf: ..." becomes "Wrote TMP/out.bmf: ...".
        std::vector<std::string> messages = Messages;
        for (std::string& message : messages) {
            const std::size_t at = message.find(Path);
            if (at != std::string::npos) {
                message.replace(at, Path.size(), path);
            }
        }
        return messages;
    }
};

// What the core writes for the same request: the dialog's own call for the
// default options, the core's entry with the options otherwise.
CoreResult CoreConvert(const std::string& font, int face, int height, int dpi,
                       const BmfRenderOptions* options = nullptr) {
    // State, log and folder are new for each call, so nothing carries over from an earlier
    // conversion. The one log is handed to the load and to the conversion, which puts the messages
    // of both in a single list, in the order they were said.
    FontState state;
    CapturingLog log;
    LoadFontFace(state, font.c_str(), face, log);
    TempFolder folder;
    const std::string out = folder.File("core.bmf");
    // The two branches enter the core by different overloads. A null options therefore means the
    // short call with a height and a resolution, not a request filled with default options.
    if (options == nullptr) {
        ConvertFontToBmf(state, height, dpi, out.c_str(), log);
    } else {
        BmfConversionRequest request;
        request.Height = height;
        request.Dpi = dpi;
        request.Options = *options;
        std::unique_ptr<BmfImage> image(new BmfImage());
        ConvertFontToBmf(state, request, out.c_str(), *image, log);
    }
    // The bytes are read here, while folder is still in scope. Afterwards the path serves only as
    // text for MessagesAt to find and replace; callers must not open it.
    return {quillor_test::ReadBytes(out), log.Messages, out};
}

// Ends each line with "\n", the last one too. Used after Lines, which drops the line ends, it
// makes output with "\r\n" and output with "\n" compare equal, and gtest can show a difference
// between two long texts line by line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// --- the command line that is wrong: exit 2, a hint, nothing written ---

struct UsageCase {
    // Becomes part of the test's name through the lambda at the instantiation, so it must be
    // unique in the list and hold only letters, digits and underscores, as gtest demands.
    const char* Name;
    Words Args;          // "{out}" stands for a path in the test's folder
    const char* Saying;  // a part of the first line
};

// gtest finds this by the argument's type, so it has to stay in the same namespace as UsageCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class UsageErrorTest : public testing::TestWithParam<UsageCase> {};

// A wrong command line has a fixed shape: status 2, exactly two lines on standard error, nothing
// on standard output and no file. The first line is tested for its prefix and for a fragment, so
// the rest of its wording may change without touching the cases.
TEST_P(UsageErrorTest, ExitsWithTwoAndAHintAndWritesNothing) {
    const UsageCase& c = GetParam();
    TempFolder folder;
    Words args;
    for (const std::string& arg : c.Args) {
        // A placeholder is replaced only when it is the whole argument. "{sizes}" turns into a
        // path that still contains "{size}", which quillorc itself fills in: with --size 12,12
        // that gives 12.bmf twice, the collision SameSizeTwice looks for. With "{out}" several
        // sizes would stop earlier, at the complaint about the absent {size}.
        args.push_back(arg == "{out}" ? folder.File("out.bmf") : arg == "{sizes}" ? folder.File("{size}.bmf") : arg);
    }
    const QuillorcRun run = RunQuillorc(args);
    EXPECT_EQ(run.ExitCode, 2) << run.Err;
    const std::vector<std::string> lines = Lines(run.Err);
    // Fatal, because the checks below index lines[0] and lines[1].
    ASSERT_EQ(lines.size(), 2u) << run.Err;
    // rfind with position 0 can match only at the start, so this tests for a prefix; the same
    // idiom is used throughout these tests.
    EXPECT_EQ(lines[0].rfind("quillorc: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.Saying), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("Try 'quillorc", 0), 0u) << lines[1];
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(folder.Names().empty());
}

// Several cases differ from a neighbour only in which check must answer. "-768" has to be taken as
// the value of --height and refused as a number, not read as an option. 99999999999 does not fit
// in 32 bits and must still get the range message. Size 1000 at 2400 DPI is 1000 * 2400 / 72,
// about 33333 pixels per em, so the limit on the product answers and not the one on either option.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(
        UsageCase{"NoCommand", {}, "no command"},
        UsageCase{"UnknownCommand", {"render", kSans}, "unknown command 'render'"},
        UsageCase{"UnknownOption", {"convert", kSans, "-o", "{out}", "--colour"}, "unknown option '--colour'"},
        UsageCase{"NoFont", {"convert", "-o", "{out}"}, "needs FONT"},
        UsageCase{"NoOutput", {"convert", kSans}, "-o OUT"},
        UsageCase{"TwoFontsOneOutput", {"convert", kSans, kSans, "-o", "{out}"}, "would be written twice"},
        UsageCase{"FontListMissing", {"convert", "@no-such-list.txt", "-o", "{out}"}, "cannot read the list"},
        UsageCase{"EmptyCharset", {"convert", kSans, "-o", "{out}", "--charset", ""}, "--charset"},
        UsageCase{"PxAndSize", {"convert", kSans, "-o", "{out}", "--px", "16", "--size", "12"}, "not both"},
        UsageCase{"PxAndDpi", {"convert", kSans, "-o", "{out}", "--px", "16", "--dpi", "96"}, "--px or --dpi"},
        UsageCase{"ZeroPx", {"convert", kSans, "-o", "{out}", "--px", "0"}, "--px must be from 1"},
        UsageCase{"SeveralToStandardOutput", {"convert", kSans, "-o", "-", "--px", "8,9"}, "-o - writes one"},
        UsageCase{"StandardOutputAndJson", {"convert", kSans, "-o", "-", "--json"}, "--json"},
        UsageCase{"FaceNeitherNumberNorAll", {"convert", kSans, "-o", "{out}", "--face", "every"}, "(or all)"},
        UsageCase{"MissingValue", {"convert", kSans, "-o", "{out}", "--height"}, "--height needs a value"},
        UsageCase{"NotANumber", {"convert", kSans, "-o", "{out}", "--height", "12pt"}, "whole number"},
        UsageCase{"NegativeHeight", {"convert", kSans, "-o", "{out}", "--height", "-768"}, "whole number"},
        UsageCase{"ZeroHeight", {"convert", kSans, "-o", "{out}", "--height", "0"}, "--height must be from 1"},
        UsageCase{"HugeHeight", {"convert", kSans, "-o", "{out}", "--height", "99999999999"},
                  "--height must be from 1 to 65535"},
        UsageCase{"ZeroDpi", {"convert", kSans, "-o", "{out}", "--dpi", "0"}, "--dpi must be from 1"},
        UsageCase{"AbsurdDpi", {"convert", kSans, "-o", "{out}", "--dpi", "100000"}, "--dpi must be from 1"},
        UsageCase{"AbsurdPixels", {"convert", kSans, "-o", "{out}", "--size", "1000", "--dpi", "2400"},
                  "pixels per em"},
        UsageCase{"NegativeFace", {"convert", kSans, "-o", "{out}", "--face", "-1"}, "--face"},
        UsageCase{"BadSize", {"convert", kSans, "-o", "{sizes}", "--size", "12,1e3"}, "not '1e3'"},
        UsageCase{"ZeroSize", {"convert", kSans, "-o", "{out}", "--size", "0"}, "--size must be from"},
        UsageCase{"EmptySizeInList", {"convert", kSans, "-o", "{sizes}", "--size", "12,,14"}, "not ''"},
        UsageCase{"HeightAndSize", {"convert", kSans, "-o", "{out}", "--height", "768", "--size", "12"},
                  "not both"},
        UsageCase{"SizesWithoutPlaceholder", {"convert", kSans, "-o", "{out}", "--size", "12,14"}, "{size}"},
        UsageCase{"SameSizeTwice", {"convert", kSans, "-o", "{sizes}", "--size", "12,12"}, "written twice"},
        UsageCase{"UnknownCharset", {"convert", kSans, "-o", "{out}", "--charset", "klingon"}, "unknown charset"},
        UsageCase{"MultiByteCharset", {"convert", kSans, "-o", "{out}", "--charset", "UTF-8"}, "not a single-byte"},
        UsageCase{"CodeBeyond255", {"convert", kSans, "-o", "{out}", "--codes", "32-300"}, "'32-300'"},
        UsageCase{"CodesBackwards", {"convert", kSans, "-o", "{out}", "--codes", "126-32"}, "'126-32'"},
        UsageCase{"UnknownHinting", {"convert", kSans, "-o", "{out}", "--hinting", "strong"}, "--hinting"},
        UsageCase{"FlagWithValue", {"convert", kSans, "-o", "{out}", "--mono=yes"}, "--mono takes no value"},
        UsageCase{"NoJobs", {"convert", kSans, "-o", "{out}", "-j", "0"}, "-j must be from 1"},
        UsageCase{"OptionTwice", {"convert", kSans, "-o", "{out}", "--dpi", "72", "--dpi", "96"}, "more than once"},
        UsageCase{"FacesUnknownCharset", {"faces", kSans, "--charset", "klingon"}, "unknown charset"},
        UsageCase{"UnknownCharmap", {"convert", kSans, "-o", "{out}", "--charmap", "mac"}, "--charmap wants"},
        UsageCase{"CharsetWithTheFontsCharmap",
                  {"convert", kSans, "-o", "{out}", "--charmap", "font", "--charset", "cp1251"},
                  "--charset applies to Unicode charmaps only"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

// --- bad input that is not the command line's fault: exit 1, a clear message, nothing written ---

struct BadInputCase {
    // Used as the test's name, under the same gtest rules as UsageCase::Name.
    const char* Name;
    std::string Font;
    // Appended after "convert FONT -o OUTPUT", so a case lists only what it adds.
    Words Options;
    // May name a place below the plain file "a file", as in "a file/out.bmf": there a folder is
    // needed where a file already stands, so it cannot be made.
    const char* Output;                 // in the test's folder
    // Each entry is compared as a prefix of its line, but the number of lines must match exactly.
    // "{out}" stands for the full output path and "{afile}" for the planted file; both are
    // replaced before the comparison.
    std::vector<std::string> Messages;  // standard error, line by line
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.Name; }

class BadInputTest : public testing::TestWithParam<BadInputCase> {};

// Status 1 separates input that cannot be converted from a command line that is wrong, which gives
// 2. The test builds one convert command from the case, then checks the status, each line of
// standard error and the folder's contents.
TEST_P(BadInputTest, ExitsWithOneSaysWhyAndWritesNothing) {
    const BadInputCase& c = GetParam();
    TempFolder folder;
    // Planted for two purposes: it is the obstacle for the case whose output folder cannot be
    // made, and it shows at the end that the folder holds this one name and nothing that quillorc
    // added.
    quillor_test::WriteBytes(folder.File("a file"), {'x'});
    const std::string output = folder.File(c.Output);
    Words args = {"convert", c.Font, "-o", output};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const QuillorcRun run = RunQuillorc(args);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    std::vector<std::string> lines = Lines(run.Err);
    // Fatal, since the loop below uses the index of a line for c.Messages as well.
    ASSERT_EQ(lines.size(), c.Messages.size()) << run.Err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = c.Messages[i];
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"{out}", output},
                                       std::pair<std::string, std::string>{"{afile}", folder.File("a file")}}) {
            // Replaces each occurrence, searching again from the start after every replacement.
            // This ends only because the text put in does not itself contain the placeholder; a
            // path with "{out}" in it would loop forever.
            for (std::size_t at = expected.find(from); at != std::string::npos; at = expected.find(from)) {
                expected.replace(at, from.size(), to);
            }
        }
        // The system's own words for a missing file differ between platforms: compare up to them.
        EXPECT_EQ(lines[i].substr(0, expected.size()), expected);
    }
    // Comparing the whole listing also catches a partial or temporary file left under another
    // name, which a check for the output's name alone would miss.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a file"});
}

// Each failure names its file: the font when it cannot be opened, the output otherwise.
INSTANTIATE_TEST_SUITE_P(
    Fonts, BadInputTest,
    testing::Values(
        BadInputCase{"MissingFont", Fixture("no-such-font.ttf"), {}, "out.bmf",
                     {"quillorc: " + Fixture("no-such-font.ttf") + ": cannot read the font file: "}},
        BadInputCase{"EmptyFont", Fixture("empty.ttf"), {}, "out.bmf",
                     {"quillorc: " + Fixture("empty.ttf") + ": the font file is empty"}},
        BadInputCase{"NotAFont", Fixture("not-a-font.ttf"), {}, "out.bmf",
                     {"quillorc: " + Fixture("not-a-font.ttf") +
                      ": Error reading font - it could be opened and read, but it appears ... that its font format is "
                      "unsupported :("}},
        BadInputCase{"FaceBeyondTheFile", Fixture("three-faces.ttc"), {"--face", "3"}, "out.bmf",
                     {"quillorc: " + Fixture("three-faces.ttc") + ": the font file has 3 faces (0 to 2): there is no face 3"}},
        BadInputCase{"BitmapFontAtASizeItLacks", quillor_test::kFixedPcf, {"--size", "12"}, "out.bmf",
                     {"quillorc: {out}: Error writing font - cannot set size. Try picking a truetype or scalable font? :(",
                      "quillorc: {out}: This face holds bitmaps only, of 13 pixels: at --dpi 72 that is --size 13"}},
        BadInputCase{"OutputFolderCannotBeMade", kSans, {}, "a file/out.bmf",
                     {"quillorc: {out}: {afile}: cannot make the folder: "}},
        BadInputCase{"StrictWithCodesTheFontLacks", kSans, {"--codes", "32-126,128-130", "--strict"}, "out.bmf",
                     {"quillorc: {out}: --strict: 3 codes asked for have no glyph (128-130), so the file is not "
                      "written"}},
        BadInputCase{"StrictWithCodesTheCharsetLeavesOut", kSans, {"--charset", "CP1252", "--strict"}, "out.bmf",
                     {"quillorc: {out}: --strict: "}},
        BadInputCase{"NoCodeHasAGlyph", kSans, {"--codes", "0-31"}, "out.bmf",
                     {"quillorc: {out}: Error writing font - none of the codes has a glyph in the font's character "
                      "map, so no file was written :("}},
        BadInputCase{"UnicodeAskedOfAFontWithoutIt", Fixture("symbol.ttf"), {"--charmap", "unicode"}, "out.bmf",
                     {"quillorc: {out}: Error writing font - the font has no Unicode character map :("}},
        BadInputCase{"CharsetForAFontWithoutUnicode", kKoi8R, {"--size", "13", "--charset", "cp1251"}, "out.bmf",
                     {"quillorc: " + kKoi8R +
                      ": face 0 has no Unicode charmap, so --charset does not apply: its codes are the font's own"}}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.Name); });

// --- what is written: the core's bytes and messages ---

struct SameAsCoreCase {
    const char* Name;
    std::string Font;
    // Must ask quillorc for the same conversion that Face, Height and Dpi ask of the core; the two
    // descriptions are written by hand and have to be changed together.
    Words Options;
    // Height is in 64ths of a point, the unit of --height and of the core: 12 points are 12 * 64 =
    // 768.
    int Face, Height, Dpi;
};

void PrintTo(const SameAsCoreCase& c, std::ostream* os) { *os << c.Name; }

class SameAsCoreTest : public testing::TestWithParam<SameAsCoreCase> {};

// The child's file is compared byte for byte with the one made in this process, and its standard
// error line by line with the core's messages. For a single output these lines carry no path in
// front, unlike those of a batch.
TEST_P(SameAsCoreTest, WritesTheCoresBytesAndSaysTheCoresMessages) {
    const SameAsCoreCase& c = GetParam();
    TempFolder folder;
    Words args = {"convert", c.Font, "-o", folder.File("out.bmf")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const QuillorcRun run = RunQuillorc(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const CoreResult core = CoreConvert(c.Font, c.Face, c.Height, c.Dpi);
    // Guards the comparison below: if both sides had failed and produced nothing, two empty
    // vectors would compare equal.
    ASSERT_GT(core.Bytes.size(), 8u);
    // EXPECT_TRUE around == instead of EXPECT_EQ keeps a mismatch from printing the contents of
    // both files as lists of numbers.
    EXPECT_TRUE(quillor_test::ReadBytes(folder.File("out.bmf")) == core.Bytes);
    EXPECT_EQ(Lines(run.Err), core.MessagesAt(folder.File("out.bmf")));
    EXPECT_EQ(run.Out, "");
    // A single name in the folder also means that no temporary file stayed behind.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"});
}

// The heights follow from the options. 10.3 points are 659.2 units and round to 659, 20 points are
// 1280 and 13 are 832. The font with a glyph that fails to load still expects status 0 and a file:
// one bad glyph does not fail the conversion.
INSTANTIATE_TEST_SUITE_P(
    Fonts, SameAsCoreTest,
    testing::Values(SameAsCoreCase{"DialogDefaults", kSans, {}, 0, 768, 72},
                    SameAsCoreCase{"HeightAndDpi", kSans, {"--height", "1000", "--dpi", "96"}, 0, 1000, 96},
                    SameAsCoreCase{"SizeInPointsRounded", kSans, {"--size", "10.3"}, 0, 659, 72},
                    SameAsCoreCase{"SecondFaceOfCollection", quillor_test::kWqyCollection,
                                   {"--face", "1", "--size", "20"}, 1, 1280, 72},
                    SameAsCoreCase{"BitmapFontWithPaddedRows", quillor_test::kFixedPcf, {"--size", "13"}, 0,
                                   832, 72},
                    SameAsCoreCase{"GlyphThatFailsToLoad", Fixture("bad-glyph.ttf"), {}, 0, 768, 72}),
    [](const testing::TestParamInfo<SameAsCoreCase>& info) { return std::string(info.param.Name); });

// For each option the command line and a BmfRenderOptions built here must lead to the same bytes
// and messages. The result must also differ from the conversion with default options, which an
// option lost on the way would not.
TEST(QuillorcConvert, RenderingOptionsReachTheCore) {
    struct Case { const char* Name; Words Options; BmfHinting Hinting; bool Mono; } cases[] = {
        {"light hinting", {"--hinting", "light"}, BmfHinting::Light, false},
        {"no hinting", {"--hinting", "none"}, BmfHinting::None, false},
        {"monochrome", {"--mono"}, BmfHinting::Default, true},
    };
    // The same font at the same size, 16 * 64 = 1024 units at 72 DPI, with nothing set. It does
    // not depend on the case, so it is made once.
    const CoreResult dialog = CoreConvert(kSans, 0, 1024, 72);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        Words args = {"convert", kSans, "-o", folder.File("out.bmf"), "--size", "16", "--codes", "32-126"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const QuillorcRun run = RunQuillorc(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        BmfRenderOptions options;
        options.Hinting = c.Hinting;
        options.Mono = c.Mono;
        // The counterpart of --codes 32-126: a code outside the range is marked as having no
        // character, while the codes inside keep what BmfRenderOptions gives by default.
        for (int code = 0; code < 256; ++code) {
            if (code < 32 || code > 126) options.Characters[code] = kBmfNoCharacter;
        }
        const CoreResult core = CoreConvert(kSans, 0, 1024, 72, &options);
        const std::vector<std::uint8_t> written = quillor_test::ReadBytes(folder.File("out.bmf"));
        EXPECT_TRUE(written == core.Bytes);
        EXPECT_EQ(Lines(run.Err), core.MessagesAt(folder.File("out.bmf")));
        BmfFile file;
        // DecodeBmf reports a problem as text, so the empty string is the success expected here.
        // The check is fatal because file is used right after it.
        ASSERT_EQ(quillor_test::DecodeBmf(written, file), "");
        // 126 - 32 + 1 = 95: each code of the range must have its glyph.
        EXPECT_EQ(file.Glyphs.size(), 95u);
        EXPECT_NE(written, dialog.Bytes);
        // Monochrome pixels are stored in the same one-byte form as grey ones, so full or no
        // coverage, 255 or 0, are the two values allowed.
        if (c.Mono) {
            for (const auto& glyph : file.Glyphs) {
                for (std::uint8_t pixel : glyph.Pixels) {
                    // Fatal, so that a wrong rendering stops at its first grey pixel and does not
                    // report thousands of them.
                    ASSERT_TRUE(pixel == 0 || pixel == 255) << "code " << glyph.Code;
                }
            }
        }
    }
}

// FreeType's own rendering of one character, as the file's block holds it.
std::vector<std::uint8_t> FreeTypeCoverage(const std::string& font, FT_ULong character, int height) {
    // Both handles start as null so that the cleanup below can tell whether a face was opened.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> pixels;
    if (FT_Init_FreeType(&library) != 0) return pixels;
    // The steps are chained so that the first failure skips the rest and leaves pixels empty; a
    // caller comparing with a glyph that has pixels then fails. The width 0 tells FreeType to use
    // the height for both directions, and at 72 DPI a height of 24 * 64 gives 24 pixels per em.
    if (FT_New_Face(library, font.c_str(), 0, &face) == 0 && FT_Set_Char_Size(face, 0, height, 72, 72) == 0 &&
        FT_Load_Char(face, character, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            // Rows lie pitch bytes apart, which may be more than the width, and pitch may be
            // negative. The cast keeps the product signed: unsigned y times a negative pitch would
            // wrap to a huge offset.
            const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            // Copies width bytes of each row, leaving the padding out, so the result is packed
            // without gaps.
            pixels.insert(pixels.end(), row, row + bitmap.width);
        }
    }
    // The face goes before the library that owns it.
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return pixels;
}

// Checks the mapping by its picture: the glyph stored under a code must have the same pixels as
// FreeType's rendering of the Unicode character that CP1251 gives to that code. The last line
// checks the other direction, that 0xC0 was not treated as a Unicode value.
TEST(QuillorcConvert, CharsetPicksTheCharacterOfEachCode) {
    TempFolder folder;
    const QuillorcRun run =
        RunQuillorc({"convert", kSans, "-o", folder.File("cyrillic.bmf"), "--size", "24", "--charset", "CP1251"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    BmfFile file;
    ASSERT_EQ(quillor_test::DecodeBmf(quillor_test::ReadBytes(folder.File("cyrillic.bmf")), file), "");
    // CP1251 0xC0 is U+0410 CYRILLIC CAPITAL LETTER A, 0xFF U+044F; 'A' stays 'A'.
    struct Case { int Code; FT_ULong Character; } cases[] = {{0xC0, 0x0410}, {0xFF, 0x044F}, {'A', 'A'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        const auto* glyph = file.Find(c.Code);
        // Fatal, because the pointer is used on the next line and, for 0xC0, again after the loop.
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(glyph->Pixels == FreeTypeCoverage(kSans, c.Character, 24 * 64));
    }
    EXPECT_FALSE(file.Find(0xC0)->Pixels == FreeTypeCoverage(kSans, 0xC0, 24 * 64));  // not Latin-1's A-grave
}

// The font must be recognised as a file and not by its spelling: the outputs tried are its own
// path, the same path through "." and a hard link with a different name. The bytes are compared
// after each try, because a refusal that came after opening the output would already have emptied
// the font.
TEST(QuillorcConvert, RefusesToWriteOverTheInputFont) {
    TempFolder folder;
    const std::string font = folder.File("font.ttf");
    std::filesystem::copy_file(kSans, font);
    const std::vector<std::uint8_t> fontBytes = quillor_test::ReadBytes(font);
    std::vector<std::string> outputs = {font, (folder.Path / "." / "font.ttf").string()};
    // With an error_code the call does not throw, so on a file system without hard links that one
    // spelling is left out and the rest of the test still runs.
    std::error_code linked;
    std::filesystem::create_hard_link(font, folder.Path / "link.bmf", linked);
    if (!linked) {
        outputs.push_back(folder.File("link.bmf"));
    }
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const QuillorcRun run = RunQuillorc({"convert", font, "-o", output});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find("refusing to write"), std::string::npos) << run.Err;
        EXPECT_TRUE(quillor_test::ReadBytes(font) == fontBytes);
    }
    // Among several sizes, one output that is the font stops them all.
    std::filesystem::copy_file(kSans, folder.File("9.ttf"));
    // Size 9 expands to 9.ttf, the font itself, while size 8 comes first and would be a good
    // output. That 8.ttf does not exist afterwards shows that the outputs are checked together
    // before the first is written.
    const QuillorcRun batch = RunQuillorc({"convert", folder.File("9.ttf"), "-o", folder.File("{size}.ttf"), "--size", "8,9"});
    EXPECT_EQ(batch.ExitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(folder.File("8.ttf")));
    EXPECT_TRUE(quillor_test::ReadBytes(font) == fontBytes);
}

// Four workers may finish in any order, yet the messages must come out as if the files had been
// made one after another. Each file is also compared with a separate conversion by the core, which
// would show state shared between workers.
TEST(QuillorcConvert, BatchOfSizesInParallelKeepsTheCommandLinesOrder) {
    TempFolder folder;
    // Neither sorted nor alike in cost, so sorting the sizes or printing them as they finish would
    // give an order other than the one expected.
    const Words sizes = {"30", "8", "12.5", "64", "9", "100", "10", "255", "11", "48"};
    std::string list;
    for (const std::string& size : sizes) {
        list += (list.empty() ? "" : ",") + size;
    }
    const std::string pattern = folder.File("sans-{face}-{size}.bmf");
    const QuillorcRun run = RunQuillorc({"convert", kSans, "-o", pattern, "--size", list, "-j", "4"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Collects the core's messages with their paths, in the order of sizes, and then the summary.
    // Its 697 codes are 65 for each of the 10 files, 650, and 1 + 46 more at 255 points.
    std::vector<std::string> expectedLines;
    for (const std::string& size : sizes) {
        SCOPED_TRACE(size);
        // {size} is filled in with the text as typed, so 12.5 gives sans-0-12.5.bmf.
        const std::string path = folder.File(("sans-0-" + size + ".bmf").c_str());
        int height = 0;
        const double points = std::stod(size);
        // Adding 0.5 before the cut to int rounds to the nearest unit; 12.5 points give exactly
        // 800.
        height = static_cast<int>(points * 64 + 0.5);
        const CoreResult core = CoreConvert(kSans, 0, height, 72);
        EXPECT_TRUE(quillor_test::ReadBytes(path) == core.Bytes);
        // In a run with several outputs each message carries the path of its file in front, which
        // tells apart lines that would otherwise read the same.
        for (const std::string& message : core.MessagesAt(path)) {
            expectedLines.push_back(path + ": " + message);
        }
    }
    // DejaVu Sans lacks 65 of the 256 Latin-1 codes, the controls; at 255 points 253 is too large as well,
    // and 46 glyphs reach too far above or below the others for the format to place them.
    expectedLines.push_back("quillorc: 10 of 10 files written; 697 codes asked for have no glyph in them");
    // In the order of the command line, and no progress line: standard error is a pipe.
    EXPECT_EQ(Joined(Lines(run.Err)), Joined(expectedLines));
    // Either there is no '\r' and both searches give npos, or the first one belongs to a "\r\n"
    // line end. A progress line begins with a lone '\r' and would make the two positions differ.
    EXPECT_EQ(run.Err.find('\r'), run.Err.find("\r\n"));
}

#ifndef _WIN32
// The core's first message for a conversion that succeeds; the terminal test checks that it is
// what each expected block starts with.
const char kDone[] = "Done converting font.";

// Three runs on a pseudo-terminal cover the rule: several files show the progress, one file does
// not, and --quiet silences the progress together with the messages.
TEST(QuillorcConvert, ProgressLineOnlyOnATerminalAndOnlyForSeveralFiles) {
    TempFolder folder;
    const QuillorcRun batch = quillor_test::RunQuillorcOnTerminal(
        {"convert", kSans, "-o", folder.File("{size}.bmf"), "--size", "8,9,10,11", "-j", "2"});
    EXPECT_EQ(batch.ExitCode, 0) << batch.Err;
    // Only the last state is looked for. How many of the earlier counts reach the terminal depends
    // on timing, so the test must not rely on them.
    EXPECT_NE(batch.Err.find("\rConverting: 4 of 4"), std::string::npos) << batch.Err;
    // Wiped before each message: without the progress and its wiping, the messages stand as they would.
    const std::string messages = std::regex_replace(
        std::regex_replace(batch.Err, std::regex("\rConverting: [0-9]+ of 4"), ""), std::regex("\r +\r"), "");
    std::string expected;
    for (const char* size : {"8", "9", "10", "11"}) {
        const std::string path = folder.File((std::string(size) + ".bmf").c_str());
        // The sizes are whole numbers, so the product is exact and needs no rounding, unlike in
        // the batch test above.
        const CoreResult core = CoreConvert(kSans, 0, static_cast<int>(std::stod(size) * 64), 72);
        EXPECT_EQ(core.Messages.front(), kDone);
        for (const std::string& message : core.MessagesAt(path)) {
            // The program writes "\n"; the terminal turns it into "\r\n" on the way, so the
            // expected text needs both characters.
            expected += path + ": " + message + "\r\n";
        }
    }
    // 260 is 4 times the 65 Latin-1 controls that DejaVu Sans lacks.
    expected += "quillorc: 4 of 4 files written; 260 codes asked for have no glyph in them\r\n";
    EXPECT_EQ(messages, expected);
    const QuillorcRun single = quillor_test::RunQuillorcOnTerminal({"convert", kSans, "-o", folder.File("one.bmf")});
    EXPECT_EQ(single.ExitCode, 0);
    EXPECT_EQ(single.Err.find("Converting"), std::string::npos) << single.Err;
    // --quiet must win over the terminal: with two files and a terminal the progress would
    // otherwise be shown.
    const QuillorcRun quiet = quillor_test::RunQuillorcOnTerminal(
        {"convert", kSans, "-o", folder.File("q{size}.bmf"), "--size", "8,9", "--quiet"});
    EXPECT_EQ(quiet.ExitCode, 0);
    EXPECT_EQ(quiet.Err, "");
}
#endif

// One run with a success and a failure shows both forms of an entry. The numbers in the document
// are compared with the decoded file and not with fixed values, so the document has to describe
// what was really written.
TEST(QuillorcConvert, JsonDescribesEveryOutput) {
    TempFolder folder;
    // 13 pixels is the bitmap font's one strike; 12 it cannot give.
    const QuillorcRun run = RunQuillorc({"convert", quillor_test::kFixedPcf, "-o", folder.File("fixed{size}.bmf"),
                                         "--size", "13,12", "--json", "--quiet"});
    // One failed output is enough for status 1, even though the other file was written and stays.
    EXPECT_EQ(run.ExitCode, 1);
    const nlohmann::json document = quillor_test::OutputJson(run, "convert");
    const nlohmann::json& outputs = document.at("outputs");
    ASSERT_EQ(outputs.size(), 2u);

    // Entries follow the order of --size, 13 and then 12, so the successful one comes first.
    const nlohmann::json& written = outputs[0];
    const std::string path = folder.File("fixed13.bmf");
    const std::vector<std::uint8_t> bytes = quillor_test::ReadBytes(path);
    BmfFile file;
    ASSERT_EQ(quillor_test::DecodeBmf(bytes, file), "");
    EXPECT_EQ(written.at("path"), path);
    EXPECT_EQ(written.at("font"), quillor_test::kFixedPcf);
    EXPECT_EQ(written.at("face"), 0);
    EXPECT_EQ(written.at("height"), 832);
    EXPECT_EQ(written.at("dpi"), 72);
    // No --charset was given, so this is the default being reported by name.
    EXPECT_EQ(written.at("charset"), "latin1");
    EXPECT_EQ(written.at("written"), true);
    EXPECT_EQ(written.at("glyphs"), file.Glyphs.size());
    EXPECT_EQ(written.at("line_height"), file.LineHeight);
    EXPECT_EQ(written.at("ascent"), file.Ascent);
    EXPECT_EQ(written.at("descent"), file.Descent);
    EXPECT_EQ(written.at("bytes"), bytes.size());
    const CoreResult core = CoreConvert(quillor_test::kFixedPcf, 0, 832, 72);
    EXPECT_EQ(written.at("messages").get<std::vector<std::string>>(), core.MessagesAt(path));

    // A failed output keeps its entry, with null and not 0 for what was not produced, so a reader
    // can tell "no file" from "a file with no glyphs".
    const nlohmann::json& failed = outputs[1];
    EXPECT_EQ(failed.at("path"), folder.File("fixed12.bmf"));
    EXPECT_EQ(failed.at("written"), false);
    EXPECT_TRUE(failed.at("glyphs").is_null());
    EXPECT_TRUE(failed.at("bytes").is_null());
    // Fatal, because the first message is read next.
    ASSERT_FALSE(failed.at("messages").empty());
    EXPECT_EQ(failed.at("messages")[0],
              "Error writing font - cannot set size. Try picking a truetype or scalable font? :(");
    // --quiet leaves only the failed file's messages on standard error.
    const std::vector<std::string> lines = Lines(run.Err);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("quillorc: " + folder.File("fixed12.bmf") + ": ", 0), 0u) << line;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"fixed13.bmf"});
}

// The collection stands for scalable fonts with several faces, the PCF font for a single face with
// fixed sizes. Each document must name the font by the path it was given.
TEST(QuillorcFaces, ListsEveryFaceAsJson) {
    // The length of Families is also the number of faces expected. Strikes are sizes in pixels and
    // stay empty for a scalable face.
    struct Case { std::string Font; std::vector<std::string> Families; bool Scalable; std::vector<int> Strikes; } cases[] = {
        {quillor_test::kWqyCollection, {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"}, true, {}},
        {quillor_test::kFixedPcf, {"Fixed"}, false, {13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Font);
        const QuillorcRun run = RunQuillorc({"faces", c.Font, "--json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const nlohmann::json document = quillor_test::OutputJson(run, "faces");
        EXPECT_EQ(document.at("font"), c.Font);
        const nlohmann::json& faces = document.at("faces");
        ASSERT_EQ(faces.size(), c.Families.size());
        for (std::size_t i = 0; i < faces.size(); ++i) {
            EXPECT_EQ(faces[i].at("index"), i);
            EXPECT_EQ(faces[i].at("family"), c.Families[i]);
            EXPECT_EQ(faces[i].at("scalable"), c.Scalable);
            EXPECT_EQ(faces[i].at("strikes").get<std::vector<int>>(), c.Strikes);
            // A lower bound, so that another release of a font with a few more or fewer characters
            // does not break the test.
            EXPECT_GT(faces[i].at("codes").get<int>(), 150);
        }
    }
}

// A face without a Unicode charmap converts through its own, by default or
// when asked; the file is the core's, and faces names the charmaps.
TEST(QuillorcConvert, TheFontsOwnCharmap) {
    // Used for the Unicode font alone. It has to be told to use its own charmap, while the other
    // fonts here have no Unicode one and reach theirs without being asked.
    BmfRenderOptions own;
    own.Charmap = BmfCharmap::Font;
    // With a null Options_ the expected file comes from the call without options. The second case
    // therefore shows that asking for "font" gives the same file as leaving the choice to the
    // program.
    struct Case { const char* Name; std::string Font; Words Options; int Height; const BmfRenderOptions* Options_; } cases[] = {
        {"KOI8-R font by default", kKoi8R, {"--size", "13"}, 832, nullptr},
        {"KOI8-R font when asked", kKoi8R, {"--size", "13", "--charmap", "font"}, 832, nullptr},
        {"symbol font by default", Fixture("symbol.ttf"), {}, 768, nullptr},
        {"Mac Roman of a Unicode font when asked", kSans, {"--charmap", "font"}, 768, &own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        Words args = {"convert", c.Font, "-o", folder.File("out.bmf")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const QuillorcRun run = RunQuillorc(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const std::vector<std::uint8_t> written = quillor_test::ReadBytes(folder.File("out.bmf"));
        const CoreResult core = CoreConvert(c.Font, 0, c.Height, 72, c.Options_);
        EXPECT_TRUE(written == core.Bytes);
        EXPECT_EQ(Lines(run.Err), core.MessagesAt(folder.File("out.bmf")));
        BmfFile file;
        ASSERT_EQ(quillor_test::DecodeBmf(written, file), "");
        EXPECT_GE(file.Glyphs.size(), 5u);
    }
}

// Runs faces twice for each font: the JSON is checked for the list of charmaps and the default
// one, the plain table for the same names followed by their platform and encoding numbers, such as
// (3,1).
TEST(QuillorcFaces, NamesEachFacesCharmaps) {
    // Names holds one entry per charmap in the order reported, repeats included: DejaVu Sans has
    // four Unicode charmaps and one for Mac Roman. Default is what a conversion uses when
    // --charmap is not given.
    struct Case { std::string Font; std::vector<std::string> Names; const char* Default; const char* Text; } cases[] = {
        {kKoi8R, {"KOI8-R"}, "font", "KOI8-R (0,0)"},
        {Fixture("symbol.ttf"), {"symbol"}, "font", "symbol (3,0)"},
        {kSans, {"unicode", "unicode", "apple-roman", "unicode", "unicode"}, "unicode", "apple-roman (1,0), unicode (3,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Font);
        const QuillorcRun run = RunQuillorc({"faces", c.Font, "--json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const nlohmann::json face = nlohmann::json::parse(run.Out).at("faces")[0];
        std::vector<std::string> names;
        for (const nlohmann::json& charmap : face.at("charmaps")) {
            names.push_back(charmap.at("name"));
        }
        EXPECT_EQ(names, c.Names);
        EXPECT_EQ(face.at("charmap"), c.Default);
        EXPECT_GT(face.at("codes").get<int>(), 4);
        const QuillorcRun table = RunQuillorc({"faces", c.Font});
        EXPECT_NE(table.Out.find(c.Text), std::string::npos) << table.Out;
    }
}

// The count has to depend on the charset, since it says how many of the 256 codes lead to a
// character the font has. Both charsets are asked of the same face, and the plain table must agree
// with the JSON.
TEST(QuillorcFaces, CountsTheCodesThatTheCharsetMaps) {
    // DejaVu Sans has all of CP1251's letters but few of Latin-1's C1 controls.
    const QuillorcRun latin1 = RunQuillorc({"faces", kSans, "--json"});
    const QuillorcRun cyrillic = RunQuillorc({"faces", kSans, "--json", "--charset", "cp1251"});
    ASSERT_EQ(latin1.ExitCode, 0) << latin1.Err;
    ASSERT_EQ(cyrillic.ExitCode, 0) << cyrillic.Err;
    const int latin1Codes = quillor_test::OutputJson(latin1, "faces").at("faces")[0].at("codes");
    const int cyrillicCodes = quillor_test::OutputJson(cyrillic, "faces").at("faces")[0].at("codes");
    // 256 codes less 65 controls: 0 to 31 are 32 of them, 127 to 159 are 33. It matches the 65
    // absent codes per file in the batch test.
    EXPECT_EQ(latin1Codes, 191);  // the conversion's own count of DejaVu Sans at 12 pt
    EXPECT_GT(cyrillicCodes, 200);
    const QuillorcRun table = RunQuillorc({"faces", kSans});
    EXPECT_NE(table.Out.find("DejaVu Sans"), std::string::npos) << table.Out;
    EXPECT_NE(table.Out.find("191 of 256"), std::string::npos) << table.Out;
}

// Files by UTF-8 names, as quillorc takes them (through UTF-16 on Windows, so
// that names outside the ANSI code page open too).
void MakeNamedFolder(const std::string& path) {
#ifdef _WIN32
    // Makes one level only, while create_directories below also makes the parents. A caller should
    // therefore pass a path whose parent exists.
    CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr);
#else
    std::filesystem::create_directories(path);
#endif
}

// Returns void because ASSERT_NE can be used only in such a function. A failure there leaves this
// function but not the test that called it, which goes on without the file.
void WriteNamed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = OpenFileByName(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// A file that cannot be opened gives an empty vector and no error. Callers compare the result with
// a real conversion, so that shows up as a difference.
std::vector<std::uint8_t> ReadNamed(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = OpenFileByName(path.c_str(), "rb")) {
        std::uint8_t chunk[65536];
        // Reads until fread returns 0, so the file may be longer than the chunk; the last, shorter
        // chunk adds only the got bytes that were read.
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        std::fclose(file);
    }
    return bytes;
}

// A name in the code page's own letters, and names that no single-byte code
// page holds (Cyrillic beside CJK): each opens, converts to the very bytes of
// the plain name's conversion, and is said back as given, in text and JSON.
struct NamedFilesCase {
    // The test's name. gtest allows only letters, digits and underscores there, so the file names
    // themselves cannot be used.
    const char* Label;
    const char* Folder;  // made by the test, the font copied into it
    const char* Font;
    const char* Output;  // its folder made by quillorc
};

class NamedFilesTest : public testing::TestWithParam<NamedFilesCase> {};

// One font under a difficult name goes through convert, faces and info in turn, info reading the
// file that convert wrote. At each step the name must come back in exactly the bytes it was given
// in.
TEST_P(NamedFilesTest, ConvertFacesAndInfoTakeTheNameAsGiven) {
    const NamedFilesCase& c = GetParam();
    TempFolder folder;
    // Joined with "/" on both platforms, so the strings sent to quillorc are the very ones
    // compared with its answers; building them as paths could change the separators.
    const std::string base = folder.Path.string() + "/";
    MakeNamedFolder(base + c.Folder);
    const std::string font = base + c.Folder + "/" + c.Font;
    WriteNamed(font, quillor_test::ReadBytes(kSans));
    // For outputs such as "出力/字体 12.bmf" the folder does not exist yet: quillorc has to create it
    // under the same kind of name.
    const std::string output = base + c.Output;

    const QuillorcRun run = RunQuillorc({"convert", font, "-o", output, "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // A file's name must not reach its contents, so the core's conversion of the plain path is the
    // right expectation for each case.
    EXPECT_TRUE(ReadNamed(output) == CoreConvert(kSans, 0, 768, 72).Bytes);
    const nlohmann::json outputs = quillor_test::OutputJson(run, "convert").at("outputs");
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].at("written"), true);
    EXPECT_EQ(outputs[0].at("path"), output);
    EXPECT_EQ(outputs[0].at("font"), font);
    // Standard error is a pipe here: the name's UTF-8 bytes.
    const QuillorcRun text = RunQuillorc({"convert", font, "-o", output});
    EXPECT_EQ(text.ExitCode, 0) << text.Err;
    EXPECT_NE(text.Err.find("Wrote " + output + ": "), std::string::npos) << text.Err;

    const QuillorcRun faces = RunQuillorc({"faces", font, "--json"});
    ASSERT_EQ(faces.ExitCode, 0) << faces.Err;
    const nlohmann::json described = quillor_test::OutputJson(faces, "faces");
    EXPECT_EQ(described.at("font"), font);
    ASSERT_EQ(described.at("faces").size(), 1u);
    EXPECT_EQ(described.at("faces")[0].at("family"), "DejaVu Sans");

    const QuillorcRun info = RunQuillorc({"info", output});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    const std::vector<std::string> lines = Lines(info.Out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind(output + ": ", 0), 0u) << lines[0];
    const QuillorcRun infoJson = RunQuillorc({"info", output, "--json"});
    ASSERT_EQ(infoJson.ExitCode, 0) << infoJson.Err;
    EXPECT_EQ(quillor_test::OutputJson(infoJson, "info").at("path"), output);

    // A missing file of such a name is named in its message.
    const std::string missing = base + c.Folder + "/" + "missing " + c.Font;
    // Nothing is created under this name, so the failure comes from the font. The output is a
    // different one from before, which keeps the good file out of this run.
    const QuillorcRun refused = RunQuillorc({"convert", missing, "-o", output + ".x"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err.rfind("quillorc: " + missing + ": cannot read the font file", 0), 0u) << refused.Err;
}

// The escapes are the UTF-8 bytes of e with acute (C3 A9) and a with grave (C3 A0). A hex escape
// goes on for as long as hex digits follow, so a letter from a to f or a digit directly after one
// would change the byte; split the literal there.
INSTANTIATE_TEST_SUITE_P(
    Names, NamedFilesTest,
    testing::Values(
        NamedFilesCase{"Latin1", "fonts and more", "Sans \xC3\xA9t\xC3\xA9.ttf", "sortie \xC3\xA0 12 points.bmf"},
        NamedFilesCase{"CyrillicAndCjk", "Шрифты", "Вид Sans.ttf", "出力/字体 12.bmf"},
        NamedFilesCase{"CjkFolderCyrillicOutput", "字体", "サンズ.ttf", "Выход/Шрифт.bmf"}),
    [](const testing::TestParamInfo<NamedFilesCase>& info) { return std::string(info.param.Label); });

// A folder, a list of fonts and {name} with names outside the code page: the
// folder's listing, the list file's lines and the output's folders by them.
TEST(QuillorcConvert, BatchNamesFromFontFilesOutsideTheCodePage) {
    // The same font is stored under two names, so every output must have the same bytes and only
    // the names tell them apart. A folder, a list file and {name} each have to carry such a name
    // through.
    TempFolder folder;
    const std::string base = folder.Path.string() + "/";
    MakeNamedFolder(base + "Шрифты");
    const std::vector<std::uint8_t> sans = quillor_test::ReadBytes(kSans);
    WriteNamed(base + "Шрифты/Обычный.ttf", sans);
    WriteNamed(base + "Шрифты/宋体.ttf", sans);
    const std::string listed = base + "Шрифты/Обычный.ttf\n";
    WriteNamed(base + "список.txt", std::vector<std::uint8_t>(listed.begin(), listed.end()));
    const QuillorcRun run = RunQuillorc({"convert", base + "Шрифты", "@" + base + "список.txt", "-o",
                                         base + "вывод/{name}-{size}.bmf", "--size", "13", "-j", "2", "--json"});
    ASSERT_EQ(run.ExitCode, 2) << run.Err;  // the list names a font of the folder again: one output twice
    // The same command without the list. The refused run before it must have left nothing behind
    // that gets in its way.
    const QuillorcRun batch = RunQuillorc({"convert", base + "Шрифты", "-o", base + "вывод/{name}-{size}.bmf",
                                           "--size", "13", "-j", "2", "--json"});
    ASSERT_EQ(batch.ExitCode, 0) << batch.Err;
    const nlohmann::json outputs = quillor_test::OutputJson(batch, "convert").at("outputs");
    ASSERT_EQ(outputs.size(), 2u);
    // 13 points are 832 units of a 64th.
    const std::vector<std::uint8_t> core = CoreConvert(kSans, 0, 832, 72).Bytes;
    // "О" begins with the byte D0 and "宋" with E5, so the Cyrillic name comes first.
    const char* const names[] = {"Обычный", "宋体"};  // sorted by their bytes
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string path = base + "вывод/" + names[i] + "-13.bmf";
        SCOPED_TRACE(path);
        EXPECT_EQ(outputs[i].at("path"), path);
        EXPECT_TRUE(ReadNamed(path) == core);
    }
    // The list alone holds one font, so {name} by itself is enough to make the output unique.
    const QuillorcRun fromList = RunQuillorc({"convert", "@" + base + "список.txt", "-o",
                                              base + "из списка/{name}.bmf", "--size", "13"});
    ASSERT_EQ(fromList.ExitCode, 0) << fromList.Err;
    EXPECT_TRUE(ReadNamed(base + "из списка/Обычный.bmf") == core);
}

// Works from AllCommands, the program's own tables linked into this test, so a new command or
// option is covered without a change here. Each must appear in the general help, and each option's
// text must state a default or say that it is required.
TEST(QuillorcHelp, ListsEveryOptionOfEveryCommandWithItsDefault) {
    const QuillorcRun run = RunQuillorc({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    const std::string help = Joined(Lines(run.Out));
    for (const CommandSpec* command : AllCommands()) {
        SCOPED_TRACE(command->Name);
        EXPECT_NE(help.find(std::string("quillorc ") + command->Name + " " + command->Synopsis), std::string::npos);
        for (const OptionSpec& option : command->Options) {
            const std::string text = option.Help;
            EXPECT_NE(help.find(option.Name), std::string::npos) << option.Name;
            EXPECT_TRUE(text.find("(default: ") != std::string::npos || text.find("(required)") != std::string::npos)
                << option.Name;
        }
        // The help of a single command is tried through its first option only, so a command needs
        // at least one; front() on an empty list is undefined.
        const QuillorcRun own = RunQuillorc({command->Name, "--help"});
        EXPECT_EQ(own.ExitCode, 0);
        EXPECT_NE(own.Out.find(command->Options.front().Name), std::string::npos);
    }
    // The version, and the FreeType it runs on (this process loads the same one).
    FT_Library library = nullptr;
    // Asks the library for its version at run time, which with a shared FreeType can differ from
    // the version in the headers this test was built with.
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    const std::string freetype = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    const QuillorcRun version = RunQuillorc({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // The whole output is compared, so --version may print this one line and nothing more. The
    // version macro has to be a string literal, as it is joined to the text before it by the
    // compiler.
    EXPECT_EQ(Joined(Lines(version.Out)), "quillorc " QUILLOR_VERSION_STRING " (FreeType " + freetype + ")\n");
}


// --- pipelines: nothing overwritten, every failure named, many fonts in one run ---

// Every file in folder, with its bytes, to see that a refused run changed none.
std::map<std::string, std::vector<std::uint8_t>> Contents(const TempFolder& folder) {
    // Maps each path to its bytes, so comparing two results shows a file that was added, removed
    // or changed. Folders are walked but not recorded: an empty one created by a refused run would
    // not be noticed.
    std::map<std::string, std::vector<std::uint8_t>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path)) {
        if (entry.is_regular_file()) {
            contents[entry.path().string()] = quillor_test::ReadBytes(entry.path().string());
        }
    }
    return contents;
}

// Each case asks for a run in which one file would be written twice or something valuable would be
// overwritten. It must end with status 2 and leave the folder exactly as it was, which is only
// possible if the outputs are compared before work starts.
TEST(QuillorcCollisions, AreFoundBeforeAnythingIsWritten) {
    // In the second case sizes 2 and 12 give the outputs 12.bmf and 112.bmf and the sheets 2.bmf
    // and 12.bmf, so the output of one size meets the sheet of the other. Comparing only within
    // one size would not find it.
    struct Case {
        const char* Name;
        Words Args;  // "{dir}" stands for the test's folder
        const char* Saying;
    } cases[] = {
        {"sheet over the font", {"convert", "{dir}/F.ttf", "-o", "{dir}/a.bmf", "--preview", "{dir}/F.ttf"},
         "it is the font file"},
        {"sheet over another size's output",
         {"convert", "{dir}/F.ttf", "-o", "{dir}/1{size}.bmf", "--size", "2,12", "--preview", "{dir}/{size}.bmf"},
         "would be written twice"},
        {"sheet over a second name of the font",
         {"convert", "{dir}/F.ttf", "-o", "{dir}/a.bmf", "--preview", "{dir}/link.png"}, "it is the font file"},
        {"output over the second font", {"convert", "{dir}/F.ttf", "{dir}/G.ttf", "-o", "{dir}/G.ttf"},
         "it is the font file"},
        {"two fonts of one name", {"convert", "{dir}/F.ttf", "{dir}/sub/F.ttf", "-o", "{dir}/{name}.bmf"},
         "would be written twice"},
        {"all faces without {face}",
         {"convert", quillor_test::kWqyCollection, "--face", "all", "-o", "{dir}/wqy.bmf"}, "would be written twice"},
        {"sheet over a file that is not a PNG",
         {"convert", "{dir}/F.ttf", "-o", "{dir}/a.bmf", "--preview", "{dir}/notes.txt"}, "is not a PNG file"},
        {"same output spelt two ways", {"convert", "{dir}/F.ttf", "{dir}/G.ttf", "-o", "{dir}/./x.bmf"},
         "would be written twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, so a file wrongly written in one cannot affect the next.
        TempFolder folder;
        std::filesystem::copy_file(kSans, folder.Path / "F.ttf");
        std::filesystem::copy_file(kSans, folder.Path / "G.ttf");
        std::filesystem::create_directory(folder.Path / "sub");
        std::filesystem::copy_file(kSans, folder.Path / "sub" / "F.ttf");
        quillor_test::WriteBytes(folder.File("notes.txt"), {'k', 'e', 'e', 'p', '\n'});
        std::error_code linked;
        std::filesystem::create_hard_link(folder.Path / "F.ttf", folder.Path / "link.png", linked);
        // Only one case needs link.png. Where hard links are not available that case is skipped
        // and the others run as usual.
        if (linked && std::string(c.Name) == "sheet over a second name of the font") {
            continue;  // a file system without hard links
        }
        // Taken after the fonts and the notes are in place, so it holds only what the test put
        // there.
        const auto before = Contents(folder);
        Words args;
        for (std::string arg : c.Args) {
            // Replaces the marker at the start of an argument only; 5 is the length of "{dir}".
            // Other braces, such as {name} and {size}, stay for quillorc to fill in.
            if (arg.rfind("{dir}", 0) == 0) arg = folder.Path.string() + arg.substr(5);
            args.push_back(arg);
        }
        const QuillorcRun run = RunQuillorc(args);
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        EXPECT_NE(run.Err.find(c.Saying), std::string::npos) << run.Err;
        EXPECT_TRUE(Contents(folder) == before);
    }
}

#ifdef _WIN32
// Under Wine, drive Z: is by default the root of the host's file system, so this is the same
// device as below.
const char kFullDevice[] = "Z:\\dev\\full";
#else
// A Linux device that can be opened for writing but fails each write as if the disk were full.
const char kFullDevice[] = "/dev/full";
#endif

// Buffered output may fail only when it is flushed at the end, so success can be reported only
// after that. Each kind of output, JSON, text, the font itself and the help, is sent both to a
// full device and to a pipe that nobody reads.
TEST(QuillorcStandardOutput, AFailedWriteIsAFailure) {
    TempFolder folder;
    const std::string bmf = folder.File("a.bmf");
    // Gives the info commands a valid file, so that the only thing that can fail in them is the
    // writing of the answer.
    ASSERT_EQ(RunQuillorc({"convert", kSans, "-o", bmf}).ExitCode, 0);
    const Words commands[] = {{"info", bmf, "--json"}, {"info", bmf}, {"faces", kSans, "--json"},
                              {"convert", kSans, "-o", "-"}, {"--help"}};
    for (const Words& args : commands) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 2 ? args[2] : ""));
        const QuillorcRun full = RunQuillorc(args, quillor_test::OutputTo{kFullDevice, false});
        EXPECT_EQ(full.ExitCode, 1) << full.Err;
        EXPECT_NE(full.Err.find("quillorc: standard output: cannot write: "), std::string::npos) << full.Err;
        // A reader that has gone is no news: only the status says it.
        const QuillorcRun closed = RunQuillorc(args, quillor_test::OutputTo{"", true});
        EXPECT_EQ(closed.ExitCode, 1) << closed.Err;
        EXPECT_EQ(closed.Err.find("standard output"), std::string::npos) << closed.Err;
    }
}

// Standard output must hold the file and nothing else: one message printed there, or a "\n" turned
// into "\r\n" on Windows, would make the bytes differ. 10 points are 640 units.
TEST(QuillorcStandardOutput, DashWritesTheOneFileThere) {
    TempFolder folder;
    const QuillorcRun run = RunQuillorc({"convert", kSans, "-o", "-", "--size", "10"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const CoreResult core = CoreConvert(kSans, 0, 640, 72);
    EXPECT_TRUE(std::vector<std::uint8_t>(run.Out.begin(), run.Out.end()) == core.Bytes);
}

#ifndef _WIN32
TEST(QuillorcConvert, AWriteThatFailsSaysWhy) {
    const QuillorcRun run = RunQuillorc({"convert", kSans, "-o", kFullDevice});
    EXPECT_EQ(run.ExitCode, 1);
    const std::vector<std::string> lines = Lines(run.Err);
    ASSERT_FALSE(lines.empty()) << run.Err;
    // The reason must be the system's text for a full disk, taken at the write that failed; a
    // later call could have replaced the error number.
    EXPECT_EQ(lines[0], std::string("quillorc: ") + kFullDevice + ": cannot write: No space left on device");
}

// A real batch, a real signal: it ends with 128 + the signal, and what it
// leaves are whole files, no temporary ones.
TEST(QuillorcSignals, EndTheBatchLeavingOnlyWholeFiles) {
    // The statuses are 128 plus the signal's number: 2 for SIGINT, 15 for SIGTERM and 1 for
    // SIGHUP.
    struct Case { int Signal; int Status; const char* Name; } cases[] = {
        {SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
    std::string sizes;
    // From 255 down to 97 in steps of 2, which makes 80 sizes. With the two faces of the
    // collection that is 160 outputs, the number the last check compares with; change both
    // together.
    for (int px = 255; px > 95; px -= 2) {
        sizes += (sizes.empty() ? "" : ",") + std::to_string(px);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        std::filesystem::create_directory(folder.Path / "out");
        // Output goes to files because nothing reads from the child while the test waits; a pipe
        // could fill up and block it.
        const int pid = quillor_test::StartQuillorc(
            {"convert", quillor_test::kWqyCollection, "--face", "all", "-o", folder.File("out") + "/{face}-{px}.bmf",
             "--px", sizes, "-j", "3"},
            folder.File("stdout"), folder.File("stderr"));
        ASSERT_GT(pid, 0);
        // Once the first file is there the batch is well under way.
        bool started = false;
        // Looks every 10 milliseconds and gives up after 12000 looks, about two minutes. Waiting
        // for a file and not for a fixed time keeps the signal from arriving before there is
        // anything to leave behind.
        for (int waited = 0; waited < 120000 && !started; waited += 10) {
            started = !std::filesystem::is_empty(folder.Path / "out");
            if (!started) {
                struct timespec tick = {0, 10 * 1000 * 1000};
                nanosleep(&tick, nullptr);
            }
        }
        ASSERT_TRUE(started);
        kill(pid, c.Signal);
        EXPECT_EQ(quillor_test::WaitForQuillorc(pid, 120), c.Status);
        const std::vector<std::uint8_t> err = quillor_test::ReadBytes(folder.File("stderr"));
        EXPECT_NE(std::string(err.begin(), err.end()).find(std::string("quillorc: interrupted (") + c.Name + ")"),
                  std::string::npos);
        std::size_t whole = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path / "out")) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            // FACE-PIXELS.bmf, with face 0 or 1, is the one form the pattern can give. A temporary
            // name does not match it.
            EXPECT_TRUE(std::regex_match(name, std::regex("[01]-[0-9]+\\.bmf")));
            BmfFile file;
            // Decoding the whole file is what shows that it is complete; a proper name alone could
            // belong to a file cut off halfway.
            EXPECT_EQ(quillor_test::DecodeBmf(quillor_test::ReadBytes(entry.path().string()), file), "");
            ++whole;
        }
        EXPECT_GT(whole, 0u);
        // Fewer than the 160 asked for: the signal really cut the batch short and did not arrive
        // after its end.
        EXPECT_LT(whole, 160u);
    }
}
#endif

// Mixes a folder and a list in one run. The outputs must follow the command line, with a folder's
// fonts sorted by name and a collection's faces in order, in the JSON as well as in the messages.
TEST(QuillorcConvert, ManyFontsFromFoldersAndListsInCommandLineOrder) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path / "fonts");
    // Holds a font that must not turn up among the outputs: a folder is read one level deep.
    std::filesystem::create_directory(folder.Path / "fonts" / "not-looked-in");
    std::filesystem::copy_file(kSans, folder.Path / "fonts" / "b-sans.ttf");
    std::filesystem::copy_file(quillor_test::kFixedPcf, folder.Path / "fonts" / "a-fixed.pcf.gz");
    std::filesystem::copy_file(kSans, folder.Path / "fonts" / "not-looked-in" / "c.ttf");
    // A file in the folder that is not a font by its name is passed over without failing the run.
    quillor_test::WriteBytes(folder.File("fonts/readme.txt"), {'x'});
    const std::string list = folder.File("list.txt");
    // Covers what a list may contain besides paths: a line starting with #, "\r\n" line ends and
    // an empty line. A '\r' kept at the end of the path would make the font impossible to open.
    const std::string listed = "# the collection, all of its faces\r\n" + quillor_test::kWqyCollection + "\r\n\r\n";
    quillor_test::WriteBytes(list, std::vector<std::uint8_t>(listed.begin(), listed.end()));
    // Neither "made" nor "deep" exists, so quillorc has to create two levels.
    const std::string pattern = folder.File("made") + "/deep/{name}-{face}-{size}.bmf";
    const QuillorcRun run = RunQuillorc({"convert", folder.File("fonts"), "@" + list, "-o", pattern, "--size", "13",
                                         "--face", "all", "-j", "3", "--json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // {name} loses the whole of ".pcf.gz", not just the last part. With --face all a font with one
    // face gives one output and the collection gives two, four altogether.
    struct Expected { std::string Font; std::string Name; int Face; } expected[] = {
        {folder.File("fonts/a-fixed.pcf.gz"), "a-fixed", 0},
        {folder.File("fonts/b-sans.ttf"), "b-sans", 0},
        {quillor_test::kWqyCollection, "wqy-microhei", 0},
        {quillor_test::kWqyCollection, "wqy-microhei", 1},
    };
    const nlohmann::json outputs = quillor_test::OutputJson(run, "convert").at("outputs");
    ASSERT_EQ(outputs.size(), 4u);
    std::vector<std::string> lines = Lines(run.Err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("quillorc: 4 of 4 files written", 0), 0u) << lines.back();
    std::vector<std::string> expectedLines;
    for (std::size_t i = 0; i < 4; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.Name);
        const std::string path = folder.File("made") + "/deep/" + e.Name + "-" + std::to_string(e.Face) + "-13.bmf";
        EXPECT_EQ(outputs[i].at("path"), path);
        EXPECT_EQ(outputs[i].at("face"), e.Face);
        const CoreResult core = CoreConvert(e.Font, e.Face, 832, 72);
        EXPECT_TRUE(quillor_test::ReadBytes(path) == core.Bytes);
        for (const std::string& message : core.MessagesAt(path)) {
            expectedLines.push_back(path + ": " + message);
        }
    }
    // The summary was checked above by its beginning only, so it is taken off before the rest is
    // compared in full.
    lines.pop_back();
    EXPECT_EQ(Joined(lines), Joined(expectedLines));
}

// Both commands arrive at 16 pixels per em, since 12 * 96 / 72 = 16, and must give identical
// files. The conversion by the core uses 1024 units at 72 DPI for the same size.
TEST(QuillorcConvert, PixelsPerEmWhateverTheResolution) {
    TempFolder folder;
    // 16 pixels: 12 points at 96 DPI, 16 at 72.
    const QuillorcRun px = RunQuillorc({"convert", kSans, "-o", folder.File("px{px}.bmf"), "--px", "16", "--json"});
    const QuillorcRun points =
        RunQuillorc({"convert", kSans, "-o", folder.File("pt{px}.bmf"), "--size", "12", "--dpi", "96", "--json"});
    ASSERT_EQ(px.ExitCode, 0) << px.Err;
    ASSERT_EQ(points.ExitCode, 0) << points.Err;
    EXPECT_TRUE(quillor_test::ReadBytes(folder.File("px16.bmf")) == CoreConvert(kSans, 0, 1024, 72).Bytes);
    EXPECT_TRUE(quillor_test::ReadBytes(folder.File("pt16.bmf")) == quillor_test::ReadBytes(folder.File("px16.bmf")));
    EXPECT_EQ(quillor_test::OutputJson(px, "convert").at("outputs")[0].at("px"), 16);
    EXPECT_EQ(quillor_test::OutputJson(points, "convert").at("outputs")[0].at("px"), 16);
    // At 72 DPI, the default, points and pixels are equal. {px} must keep the fraction, or sizes
    // such as 12.375 and 12 would share one file name.
    const QuillorcRun half = RunQuillorc({"convert", kSans, "-o", folder.File("h{px}.bmf"), "--size", "12.375"});
    EXPECT_EQ(half.ExitCode, 0) << half.Err;
    EXPECT_TRUE(std::filesystem::exists(folder.File("h12.375.bmf")));
}


// The same tables in both builds: every name, other name and number of a
// charset gives its table, and the counts are the same natively and on Windows.
TEST(QuillorcCharsets, EveryNameAndNumberGivesTheSameTable) {
    const std::vector<CharsetInfo> charsets = AllCharsets();
    ASSERT_GT(charsets.size(), 40u);
    for (const CharsetInfo& charset : charsets) {
        SCOPED_TRACE(charset.Name);
        // Collects the spellings a user may type: the name, its number, the name in lower case and
        // the aliases. Each is looked up on its own, so an alias that also belongs to another
        // charset would give the wrong table and fail.
        std::vector<std::string> names = {charset.Name, std::to_string(charset.Number)};
        std::string lowered;
        for (const char* c = charset.Name; *c; ++c) lowered += static_cast<char>(std::tolower(*c));
        names.push_back(lowered);
        // Aliases is one string with the names separated by spaces, so an alias cannot contain
        // one.
        std::istringstream aliases(charset.Aliases);
        for (std::string alias; aliases >> alias;) names.push_back(alias);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            std::uint32_t characters[256];
            std::string error;
            ASSERT_TRUE(CharsetCharacters(name, characters, error)) << error;
            for (int code = 0; code < 256; ++code) {
                // The table marks a code without a character by 0xFFFFFFFF, and the lookup has to
                // turn that into kBmfNoCharacter, the value the core understands.
                const std::uint32_t expected =
                    charset.Characters[code] == 0xFFFFFFFFu ? kBmfNoCharacter : charset.Characters[code];
                ASSERT_EQ(characters[code], expected) << code;
            }
        }
    }
    // ASCII and the C0 controls are themselves in every one of them but the Mac ones' few.
    std::uint32_t latin1[256];
    std::string error;
    ASSERT_TRUE(CharsetCharacters("latin1", latin1, error));
    // Latin-1 is the first 256 characters of Unicode, so each code must map to itself, the
    // controls included.
    for (int code = 0; code < 256; ++code) EXPECT_EQ(latin1[code], static_cast<std::uint32_t>(code));
}

// Counts the glyphs of real conversions, which covers the path from the charset's name to the
// file. The names include a number and a spelling in lower case with an underscore, and these must
// count the same as the usual name.
TEST(QuillorcCharsets, GiveTheSameFilesEverywhere) {
    // Fixed counts that both builds must reach: DejaVu Sans at 12 points.
    struct Case { const char* Charset; int Glyphs; } cases[] = {
        {"ISO-8859-7", 188}, {"28597", 188}, {"CP1255", 200}, {"iso8859_2", 191}, {"28592", 191}, {"KOI8-R", 223},
    };
    TempFolder folder;
    // Filled by the ISO-8859-7 case and compared in the 28597 case, so the first must stay ahead
    // of the second in the list.
    std::vector<std::uint8_t> greek;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Charset);
        const QuillorcRun run = RunQuillorc({"convert", kSans, "-o", folder.File("out.bmf"), "--charset", c.Charset,
                                             "--json"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const int glyphs = quillor_test::OutputJson(run, "convert").at("outputs")[0].at("glyphs");
        EXPECT_EQ(glyphs, c.Glyphs);
        if (std::string(c.Charset) == "ISO-8859-7") greek = quillor_test::ReadBytes(folder.File("out.bmf"));
        if (std::string(c.Charset) == "28597") {
            EXPECT_TRUE(quillor_test::ReadBytes(folder.File("out.bmf")) == greek);
        }
    }
    const QuillorcRun list = RunQuillorc({"charsets"});
    EXPECT_EQ(list.ExitCode, 0);
    for (const char* name : {"latin1", "ISO-8859-7", "CP1255", "KOI8-R", "CP437", "MacRoman"}) {
        // The line break in front and the space behind pin the name to the start of a line and to
        // its full length, so a name that only appears among the aliases does not count.
        EXPECT_NE(list.Out.find(std::string("\n") + name + " "), std::string::npos) << name;
    }
}


// Failures print their documents too, each kept for the schema check.
TEST(QuillorcJson, FailuresHaveDocumentsOfTheirOwn) {
    TempFolder folder;
    const std::string bad = folder.File("bad.bmf");
    // Five bytes, too few to be a font file, so info has something that opens but is not valid.
    quillor_test::WriteBytes(bad, {'F', 'O', 'N', 'T', 1});
    const QuillorcRun info = RunQuillorc({"info", bad, "--json"});
    EXPECT_EQ(info.ExitCode, 1);
    EXPECT_EQ(quillor_test::OutputJson(info, "info").at("valid"), false);
    const QuillorcRun faces = RunQuillorc({"faces", Fixture("not-a-font.ttf"), "--json"});
    EXPECT_EQ(faces.ExitCode, 1);
    const nlohmann::json facesDocument = quillor_test::OutputJson(faces, "faces");
    // Null and not an empty list: the faces could not be read, which is different from a file that
    // has none.
    EXPECT_TRUE(facesDocument.at("faces").is_null());
    EXPECT_NE(facesDocument.at("message").get<std::string>().find("unsupported"), std::string::npos);
    const QuillorcRun missing = RunQuillorc({"faces", Fixture("no-such-font.ttf"), "--json"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(quillor_test::OutputJson(missing, "faces").at("faces").is_null());
    // The first font cannot be read and the second converts, so one document holds both results
    // and the status is 1. DejaVu Sans has the letters 65 to 90, so --strict finds nothing absent
    // and lets the second file be written.
    const QuillorcRun convert = RunQuillorc({"convert", Fixture("no-such-font.ttf"), kSans, "-o",
                                             folder.File("{name}.bmf"), "--json", "--codes", "65-90", "--strict"});
    EXPECT_EQ(convert.ExitCode, 1);
    const nlohmann::json outputs = quillor_test::OutputJson(convert, "convert").at("outputs");
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].at("written"), false);
    EXPECT_NE(outputs[0].at("problem").get<std::string>().find("cannot read the font file"), std::string::npos);
    EXPECT_EQ(outputs[1].at("written"), true);
    EXPECT_TRUE(outputs[1].at("missing").empty());
    const QuillorcRun charsets = RunQuillorc({"charsets", "--json"});
    EXPECT_EQ(charsets.ExitCode, 0);
    // The program's list must be as long as the table linked into this test, so a charset left out
    // of the JSON is noticed.
    EXPECT_EQ(quillor_test::OutputJson(charsets, "charsets").at("charsets").size(), AllCharsets().size());
}


// The command line split as the system splits it, without SHELL32 in quillorc.
TEST(QuillorcCommandLine, SplitsAsTheSystemDoes) {
    // The first word of each line is the program and is dropped from the expected words.
    // Backslashes count only before a quote: three and a quote give one backslash and a literal
    // quote, two and a quote give one backslash and end the quoted part, and in a\b\\c they stay
    // as they are. Inside quotes a doubled quote stands for one.
    struct Case { const wchar_t* Line; std::vector<std::wstring> Words; } cases[] = {
        {L"quillorc.exe convert a.ttf", {L"convert", L"a.ttf"}},
        {L"\"C:\\Program Files\\q.exe\" \"a b.ttf\"  -o\tx", {L"a b.ttf", L"-o", L"x"}},
        {L"q \"\"", {L""}},
        {L"q a\\\\\\\"b \"c\\\\\" d", {L"a\\\"b", L"c\\", L"d"}},
        {L"q a\\b\\\\c \\\\\\\\\"x y\"", {L"a\\b\\\\c", L"\\\\x y"}},
        {L"q \"say \"\"hi\"\"\" end", {L"say \"hi\"", L"end"}},
        {L"q \"unterminated quote", {L"unterminated quote"}},
        {L"q  ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.Line)));
        EXPECT_EQ(SplitCommandLine(c.Line), c.Words);
#ifdef _WIN32
        // And as the system's own splitter reads it.
        int count = 0;
        LPWSTR* system = CommandLineToArgvW(c.Line, &count);
        ASSERT_NE(system, nullptr);
        // The first entry from the system is the program's name, which SplitCommandLine leaves
        // out, so the copy starts one further on.
        const std::vector<std::wstring> words(system + 1, system + count);
        // The system returns the array and its strings in one block that the caller frees; the
        // words have been copied by then.
        LocalFree(system);
        EXPECT_EQ(SplitCommandLine(c.Line), words);
#endif
    }
}

}  // namespace
