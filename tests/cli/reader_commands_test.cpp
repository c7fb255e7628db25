// quillorc info, preview and convert --preview through the real program: what
// they print for hand-made and converted files, and the PNG decoded back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
// clang's emulated thread-locals (the Windows build) leave stb_image's
// thread-local error text undefined at the link; one thread needs none.
#define STBI_NO_THREAD_LOCALS
#include <stb_image.h>

#include "bmf_reader.h"
#include "conversion_test_support.h"
#include "proof_sheet.h"
#include "quillorc_runner.h"
#include "reader_test_support.h"

// Found by argument lookup from GoogleTest: beside the type, not in this file's namespace.
inline bool operator==(const SheetColour& a, const SheetColour& b) { return a.R == b.R && a.G == b.G && a.B == b.B; }
inline void PrintTo(const SheetColour& c, std::ostream* os) { *os << "rgb(" << +c.R << "," << +c.G << "," << +c.B << ")"; }

namespace {

using quillor_test::BmfBuilder;
using quillor_test::Lines;
using quillor_test::QuillorcRun;
using quillor_test::RunQuillorc;
using quillor_test::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// A space, a 3 x 3 'A' (full coverage in its middle) one row below the
// baseline, and a 2 x 2 code 233 ('e' acute in Latin-1) high above it.
Bytes SmallFont() {
    BmfBuilder font(4, 15, 4);
    font.Add(' ', 2, 0, 0, 0, 0, {});
    font.Add('A', 4, 1, 2, 3, 3, {10, 20, 30, 40, 255, 60, 70, 80, 90});
    font.Add(233, 3, 0, 4, 2, 2, {255, 255, 255, 255});
    return font.Bytes();
}

struct Image {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
    SheetColour At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
        return {Rgb.at(i), Rgb.at(i + 1), Rgb.at(i + 2)};
    }
};

Image DecodePng(const std::string& path) {
    const Bytes bytes = quillor_test::ReadBytes(path);
    Image image;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.Width, &image.Height,
                                            &channels, 3);
    if (pixels != nullptr) {
        image.Rgb.assign(pixels, pixels + static_cast<std::size_t>(image.Width) * image.Height * 3);
        stbi_image_free(pixels);
    }
    return image;
}

constexpr SheetColour kBlack = {0, 0, 0};

// Where the sheet puts things, from the drawing code's own layout; what is
// drawn there the test says from the glyphs' metrics.
ProofSheetLayout LayoutOf(const Bytes& bytes, const std::string& sample) {
    bmf_font font;
    bmf_error error;
    bmf_parse(&font, bytes.data(), bytes.size(), &error);
    ProofSheet sheet;
    ProofSheetLayout layout;
    MakeProofSheet(font, sample, 1, sheet, &layout);
    return layout;
}

TEST(QuillorcInfo, PrintsTheHeaderTheLayoutAndEveryRecord) {
    TempFolder folder;
    const std::string path = folder.File("small.bmf");
    quillor_test::WriteBytes(path, SmallFont());
    const QuillorcRun run = RunQuillorc({"info", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::vector<std::string> expected = {
        path + ": 3 glyphs, 45 bytes",
        "header: GlyphCount 3, LineHeight 15, Ascent 4, Descent 4 (font units / 64, not pixels)",
        "layout: baseline 4, line advance 5, lowest row 0 (pixels, from the glyphs)",
        "CODE  CHAR  ADVANCE  LEFT  TOP  RIGHT  BOTTOM  WIDTH  ROWS  RISE",
        "  32              2     0    4      0       4      0     0     0",
        "  65     A        4     1    2      4       5      3     3     2",
        " 233              3     0    0      2       2      2     2     4",
    };
    EXPECT_EQ(Lines(run.Out), expected);
}

TEST(QuillorcInfo, JsonHoldsWhatTheReaderReadsOfAConvertedFile) {
    TempFolder folder;
    const std::string path = folder.File("sans.bmf");
    ASSERT_EQ(RunQuillorc({"convert", quillor_test::kDejaVuSans, "-o", path, "--size", "100"}).ExitCode, 0);
    const QuillorcRun run = RunQuillorc({"info", path, "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const nlohmann::json doc = quillor_test::OutputJson(run, "info");
    quillor_test::BmfFile file;
    const Bytes bytes = quillor_test::ReadBytes(path);
    ASSERT_EQ(quillor_test::DecodeBmf(bytes, file), "");
    EXPECT_TRUE(doc["valid"].get<bool>());
    EXPECT_EQ(doc["bytes"], bytes.size());
    EXPECT_EQ(doc["header"]["ascent"], file.Ascent);
    EXPECT_EQ(doc["header"]["line_height"], file.LineHeight);
    EXPECT_EQ(doc["glyph_count"], file.Glyphs.size());
    ASSERT_EQ(doc["glyphs"].size(), file.Glyphs.size());
    for (std::size_t i = 0; i < file.Glyphs.size(); ++i) {
        const quillor_test::BmfRecord& r = file.Glyphs[i];
        const nlohmann::json& g = doc["glyphs"][i];
        SCOPED_TRACE(r.Code);
        EXPECT_EQ(g["code"], r.Code);
        EXPECT_EQ(g["advance"], r.Advance);
        EXPECT_EQ(g["top"], r.Top);
        EXPECT_EQ(g["width"], r.Width);
        EXPECT_EQ(g["rows"], r.Rows);
    }
    // 'H' at 100 points is 73 pixels tall: far above Ascent 30, so its Top wrapped to 213.
    const nlohmann::json& h = doc["glyphs"][static_cast<std::size_t>(file.Find('H') - file.Glyphs.data())];
    EXPECT_EQ(h["char"], "H");
    EXPECT_EQ(h["top"], 213);
    EXPECT_EQ(h["rise"], 73);
}

struct InvalidCase {
    const char* Name;
    Bytes File;
    const char* Problem;  // the reader's text with glyph and offset
    std::size_t Offset;
};

TEST(QuillorcInfo, InvalidFileGetsTheReadersMessageAndExitsWithOne) {
    Bytes cut = SmallFont();
    cut.resize(38);
    Bytes trailing = SmallFont();
    trailing.push_back(7);
    const InvalidCase cases[] = {
        {"not a BMF file", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a BMF file: no FONT magic at byte 0", 0},
        {"cut in a block", cut, "glyph block runs past the end of the file (glyph 65) at byte 28", 28},
        {"a byte too many", trailing, "bytes after the end of the font data at byte 45", 45},
    };
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder folder;
        const std::string path = folder.File("bad.bmf");
        quillor_test::WriteBytes(path, c.File);
        const std::string message = "quillorc: '" + path + "' is not a valid BMF file: " + c.Problem;
        const QuillorcRun text = RunQuillorc({"info", path});
        EXPECT_EQ(text.ExitCode, 1);
        EXPECT_EQ(Lines(text.Err), std::vector<std::string>{message});
        EXPECT_EQ(text.Out, "");
        const QuillorcRun json = RunQuillorc({"info", path, "--json"});
        EXPECT_EQ(json.ExitCode, 1);
        const nlohmann::json doc = quillor_test::OutputJson(json, "info");
        EXPECT_FALSE(doc["valid"].get<bool>());
        EXPECT_EQ(doc["error"]["offset"], c.Offset);
        EXPECT_EQ("quillorc: " + doc["message"].get<std::string>(), message);
    }
}

TEST(QuillorcInfo, MissingFileAndWrongCommandLines) {
    TempFolder folder;
    const QuillorcRun missing = RunQuillorc({"info", folder.File("none.bmf")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err.rfind("quillorc: cannot read '" + folder.File("none.bmf") + "': ", 0), 0u) << missing.Err;
    EXPECT_EQ(RunQuillorc({"info"}).ExitCode, 2);
    EXPECT_EQ(RunQuillorc({"info", "a.bmf", "b.bmf"}).ExitCode, 2);
}

TEST(QuillorcPreview, SheetShowsEachGlyphInItsCellWithItsMarks) {
    TempFolder folder;
    const std::string bmf = folder.File("small.bmf");
    const Bytes bytes = SmallFont();
    quillor_test::WriteBytes(bmf, bytes);
    const std::string sample = "A";
    const ProofSheetLayout layout = LayoutOf(bytes, sample);
    ASSERT_EQ(layout.GridRows, (std::vector<int>{2, 4, 14}));

    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        const std::string png = folder.File(("sheet" + std::to_string(scale) + ".png").c_str());
        const QuillorcRun run = RunQuillorc({"preview", bmf, "-o", png, "--text", sample, "--scale",
                                             std::to_string(scale)});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out + run.Err, "");
        const Image image = DecodePng(png);
        ASSERT_FALSE(image.Rgb.empty());
        // One pixel of the sheet at scale 1 is scale x scale pixels; look at the middle one.
        const auto at = [&](int x, int y) { return image.At(x * scale + scale / 2, y * scale + scale / 2); };
        const int width = image.Width / scale, height = image.Height / scale;
        EXPECT_EQ(image.Width % scale, 0);
        EXPECT_EQ(image.Height % scale, 0);
        EXPECT_EQ(height, layout.TextTop + 1 * 5 + 6);  // one sample line of line advance 5, then the margin
        EXPECT_GE(width, 16 * layout.CellWidth + 1);

        // 'A' (65): row 4 of the grid (the second shown), column 1.
        const int aLeft = layout.GridLeft + 1 * layout.CellWidth, aTop = layout.GridTop + 1 * layout.CellHeight;
        const int penX = aLeft + layout.PenOffsetX, baseline = aTop + layout.BaselineOffsetY;
        EXPECT_EQ(at(aLeft, aTop + 2), kSheetCellEdge);
        EXPECT_EQ(at(aLeft + 2, aTop + layout.CellHeight), kSheetCellEdge);
        // Its middle pixel, full coverage: left 1 + column 1, two rows above the baseline row less one.
        EXPECT_EQ(at(penX + 2, baseline - 2 + 1), kBlack);
        // Its bottom row is the baseline row itself; beside the ink the row is marked.
        EXPECT_EQ(at(penX + 5, baseline), kSheetBaseline);
        // The advance (4) shaded from the pen, over the line: the pen column at the line's top.
        EXPECT_EQ(at(penX, baseline - 4), kSheetAdvance);
        EXPECT_EQ(at(penX + 3, baseline - 4), kSheetAdvance);
        EXPECT_EQ(at(penX + 4, baseline - 4), kSheetPaper);
        // Code 233: row 14 (the third shown), column 9, a 2 x 2 block whose top row is 4 above the baseline row.
        const int eLeft = layout.GridLeft + 9 * layout.CellWidth, eTop = layout.GridTop + 2 * layout.CellHeight;
        EXPECT_EQ(at(eLeft + layout.PenOffsetX + 1, eTop + layout.BaselineOffsetY - 3), kBlack);
        // A code the font lacks has no marks in its cell: 66 beside 'A'.
        EXPECT_EQ(at(penX + layout.CellWidth, baseline), kSheetPaper);
        // The sample "A", on a line whose top row is TextTop and baseline row TextTop + 4.
        EXPECT_EQ(at(layout.TextLeft + 2, layout.TextTop + 4 - 2 + 1), kBlack);
        EXPECT_EQ(at(layout.TextLeft + 2, layout.TextTop + 4 + 1), kSheetPaper);
        (void)width;
    }
}

// Lines break at a line break and where the next word would pass the sheet's
// width; each line is one line advance (5) below the one before.
TEST(QuillorcPreview, SampleTextLinesFollowTheFontsLineAdvance) {
    TempFolder folder;
    const std::string bmf = folder.File("small.bmf");
    const Bytes bytes = SmallFont();
    quillor_test::WriteBytes(bmf, bytes);
    std::string sample = "A\nA";
    for (int i = 0; i < 200; ++i) {
        sample += " AA";
    }
    const ProofSheetLayout layout = LayoutOf(bytes, sample);
    ASSERT_GT(layout.TextLines, 3);  // 200 words of 8 pixels and their spaces do not fit on one line
    const std::string png = folder.File("sheet.png");
    const QuillorcRun run = RunQuillorc({"preview", bmf, "-o", png, "--text", sample});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const Image image = DecodePng(png);
    EXPECT_EQ(image.Height, layout.TextTop + layout.TextLines * 5 + 6);
    for (int line = 0; line < layout.TextLines; ++line) {
        SCOPED_TRACE(line);
        // The middle of each line's first 'A'; nothing between the lines' ink.
        EXPECT_EQ(image.At(layout.TextLeft + 2, layout.TextTop + line * 5 + 3), kBlack);
        EXPECT_EQ(image.At(layout.TextLeft + 2, layout.TextTop + line * 5 + 1), kSheetPaper);
    }
}

TEST(QuillorcPreview, Utf8SampleTextBecomesLatin1Codes) {
    TempFolder folder;
    const std::string bmf = folder.File("small.bmf");
    const Bytes bytes = SmallFont();
    quillor_test::WriteBytes(bmf, bytes);
    const std::string png = folder.File("sheet.png");
    ASSERT_EQ(RunQuillorc({"preview", bmf, "-o", png, "--text", "\xC3\xA9"}).ExitCode, 0);
    const ProofSheetLayout layout = LayoutOf(bytes, "\xE9");
    const Image image = DecodePng(png);
    // Code 233's block: left 0, its two rows from 4 above the baseline row.
    EXPECT_EQ(image.At(layout.TextLeft, layout.TextTop + 0), kBlack);
    EXPECT_EQ(image.At(layout.TextLeft + 1, layout.TextTop + 1), kBlack);
}

TEST(QuillorcPreview, RefusesAndWritesNothing) {
    TempFolder folder;
    const std::string bmf = folder.File("small.bmf");
    quillor_test::WriteBytes(bmf, SmallFont());
    Bytes huge;
    {
        BmfBuilder font(0);
        font.Add('W', 255, 0, 200, 255, 255, {});
        huge = font.Bytes();
    }
    const std::string hugeBmf = folder.File("huge.bmf");
    quillor_test::WriteBytes(hugeBmf, huge);
    const std::string bad = folder.File("bad.bmf");
    quillor_test::WriteBytes(bad, {'F', 'O', 'N', 'T', 1});
    const std::string png = folder.File("sheet.png");
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int ExitCode;
        const char* Saying;
    };
    const Case cases[] = {
        {"no sheet named", {"preview", bmf}, 2, "preview needs the sheet's file: -o SHEET.png"},
        {"scale 0", {"preview", bmf, "-o", png, "--scale", "0"}, 2, "--scale"},
        {"scale 17", {"preview", bmf, "-o", png, "--scale", "17"}, 2, "--scale"},
        {"invalid file", {"preview", bad, "-o", png}, 1, "is not a valid BMF file: file ends inside the 8-byte header"},
        {"sheet too large", {"preview", hugeBmf, "-o", png, "--scale", "16"}, 1, "larger than the 16384 pixels"},
        {"sheet over the font file", {"preview", bmf, "-o", bmf}, 2, "it is the BMF file"},
        {"sheet over a file that is not a PNG", {"preview", bmf, "-o", bad}, 2, "is not a PNG file"},
        {"sheet over another BMF file, even when forced", {"preview", bmf, "-o", bmf, "--force"}, 2,
         "it is the BMF file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QuillorcRun run = RunQuillorc(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_NE(run.Err.find(c.Saying), std::string::npos) << run.Err;
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"bad.bmf", "huge.bmf", "small.bmf"}));
        EXPECT_EQ(quillor_test::ReadBytes(bmf), SmallFont());
    }
    EXPECT_EQ(quillor_test::ReadBytes(bad), (Bytes{'F', 'O', 'N', 'T', 1}));
}

TEST(QuillorcPreview, ReplacesAnEarlierSheetAndWithForceAnyFile) {
    TempFolder folder;
    const std::string bmf = folder.File("small.bmf");
    quillor_test::WriteBytes(bmf, SmallFont());
    const std::string sheet = folder.File("sheet.png");
    ASSERT_EQ(RunQuillorc({"preview", bmf, "-o", sheet}).ExitCode, 0);
    const Bytes first = quillor_test::ReadBytes(sheet);
    // An earlier sheet is a PNG and is replaced without asking.
    const QuillorcRun again = RunQuillorc({"preview", bmf, "-o", sheet, "--scale", "2"});
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_NE(quillor_test::ReadBytes(sheet), first);
    const std::string notes = folder.File("notes.txt");
    quillor_test::WriteBytes(notes, {'h', 'i', '\n'});
    const QuillorcRun forced = RunQuillorc({"preview", bmf, "-o", notes, "--force"});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
    EXPECT_EQ(quillor_test::ReadBytes(notes), first);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"notes.txt", "sheet.png", "small.bmf"}));
}

TEST(QuillorcConvert, PreviewIsTheSheetOfTheWrittenFile) {
    TempFolder folder;
    const std::string bmf = folder.File("sans{size}.bmf"), png = folder.File("sans{size}.png");
    const QuillorcRun run = RunQuillorc({"convert", quillor_test::kDejaVuSans, "-o", bmf, "--size", "9,12", "--preview",
                                         png, "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const nlohmann::json doc = quillor_test::OutputJson(run, "convert");
    ASSERT_EQ(doc["outputs"].size(), 2u);
    EXPECT_EQ(doc["outputs"][1]["preview"], folder.File("sans12.png"));
    const QuillorcRun again = RunQuillorc({"preview", folder.File("sans12.bmf"), "-o", folder.File("again.png")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_EQ(quillor_test::ReadBytes(folder.File("sans12.png")), quillor_test::ReadBytes(folder.File("again.png")));
    const Image nine = DecodePng(folder.File("sans9.png")), twelve = DecodePng(folder.File("sans12.png"));
    EXPECT_GT(nine.Width, 0);
    EXPECT_GT(twelve.Height, nine.Height);

    const QuillorcRun clash =
        RunQuillorc({"convert", quillor_test::kDejaVuSans, "-o", bmf, "--size", "9,12", "--preview", folder.File("one.png")});
    EXPECT_EQ(clash.ExitCode, 2);
    EXPECT_NE(clash.Err.find("{size} in the --preview name"), std::string::npos) << clash.Err;
}

}  // namespace
