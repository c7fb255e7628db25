// The export end to end: real fonts and the test fonts in, files decoded by
// the tests' own reader, the log's messages in order.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

#include "bmf_export.h"
#include "conversion_test_support.h"

namespace {

using quillor_test::BmfFile;
using quillor_test::CapturingLog;
using quillor_test::Fixture;
using quillor_test::TempFolder;
using Messages = std::vector<std::string>;

const char kDone[] = "Done converting font.";
const char kCannotOpen[] = "Error trying to write to output file :(";
const char kNoFont[] = "Error writing font - no font loaded";
const char kCannotSetSize[] = "Error writing font - cannot set size. Try picking a truetype or scalable font? :(";
const char kPitch[] = "UHOH: bitmap width != pitch. Unhandled code case";

struct Conversion {
    Messages Log;
    std::vector<std::uint8_t> Bytes;
    BmfFile File;
    std::string DecodeError;
};

// Opens the face, converts it into a file of a fresh folder and decodes that file.
Conversion Convert(const std::string& fontPath, int faceIndex, int height, int dpi) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, fontPath.c_str(), faceIndex, loaded, log);
    EXPECT_TRUE(font.FaceReady) << fontPath;
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    ConvertFontToBmf(font, height, dpi, out.c_str(), log);
    EXPECT_FALSE(log.AnyFlagSet);
    Conversion result;
    result.Log = log.Messages;
    result.Bytes = quillor_test::ReadBytes(out);
    result.DecodeError = quillor_test::DecodeBmf(result.Bytes, result.File);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"}) << "a temporary file was left behind";
    return result;
}

void ExpectSameGlyphs(const BmfFile& got, const BmfFile& want) {
    EXPECT_EQ(got.GlyphCount, want.GlyphCount);
    EXPECT_EQ(got.LineHeight, want.LineHeight);
    EXPECT_EQ(got.Ascent, want.Ascent);
    EXPECT_EQ(got.Descent, want.Descent);
    ASSERT_EQ(got.Glyphs.size(), want.Glyphs.size());
    for (std::size_t i = 0; i < got.Glyphs.size(); ++i) {
        const auto& g = got.Glyphs[i];
        const auto& w = want.Glyphs[i];
        SCOPED_TRACE("code " + std::to_string(w.Code));
        EXPECT_EQ(g.Code, w.Code);
        EXPECT_EQ(g.Advance, w.Advance);
        EXPECT_EQ(g.Left, w.Left);
        EXPECT_EQ(g.Top, w.Top);
        EXPECT_EQ(g.Right, w.Right);
        EXPECT_EQ(g.Bottom, w.Bottom);
        EXPECT_EQ(g.Width, w.Width);
        EXPECT_EQ(g.Rows, w.Rows);
        EXPECT_TRUE(g.Pixels == w.Pixels);
    }
}

struct RealFontCase {
    const char* Name;
    std::string Path;
    int FaceIndex, Height, Dpi;
    bool BitmapFont;  // 1-bit rows padded wider than the glyph
};

void PrintTo(const RealFontCase& c, std::ostream* os) { *os << c.Name; }

class RealFontTest : public testing::TestWithParam<RealFontCase> {};

TEST_P(RealFontTest, FileHoldsEveryRenderedCodeExactly) {
    const RealFontCase& c = GetParam();
    const Conversion result = Convert(c.Path, c.FaceIndex, c.Height, c.Dpi);
    ASSERT_EQ(result.DecodeError, "");
    const BmfFile want = quillor_test::ExpectedBmf(c.Path, c.FaceIndex, c.Height, c.Dpi);
    ASSERT_GT(want.Glyphs.size(), 90u);
    ExpectSameGlyphs(result.File, want);
    ASSERT_FALSE(result.Log.empty());
    EXPECT_EQ(result.Log.back(), kDone);
    std::size_t pitchMessages = 0;
    for (std::size_t i = 0; i + 1 < result.Log.size(); ++i) {
        EXPECT_EQ(result.Log[i], kPitch);
        ++pitchMessages;
    }
    if (c.BitmapFont) {
        EXPECT_EQ(pitchMessages, want.Glyphs.size());
        for (const auto& glyph : result.File.Glyphs) {
            for (std::uint8_t pixel : glyph.Pixels) {
                ASSERT_TRUE(pixel == 0 || pixel == 255) << "code " << glyph.Code;
            }
        }
    } else {
        EXPECT_EQ(pitchMessages, 0u);
    }
    // Latin-1 through a Unicode charmap: the C1 controls are absent.
    for (const auto& glyph : result.File.Glyphs) {
        if (!c.BitmapFont) {
            EXPECT_FALSE(glyph.Code >= 128 && glyph.Code < 160) << glyph.Code;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, RealFontTest,
    testing::Values(RealFontCase{"DejaVuSans12pt", quillor_test::kDejaVuSans, 0, 768, 72, false},
                    RealFontCase{"DejaVuSans48ptAt96dpi", quillor_test::kDejaVuSans, 0, 48 * 64, 96, false},
                    RealFontCase{"DejaVuSerifBold200pt", quillor_test::kDejaVuSerifBold, 0, 200 * 64, 72, false},
                    RealFontCase{"WqyCollectionSecondFace", quillor_test::kWqyCollection, 1, 20 * 64, 72, false},
                    RealFontCase{"FixedPcf13px", quillor_test::kFixedPcf, 0, 13 * 64, 72, true}),
    [](const testing::TestParamInfo<RealFontCase>& info) { return std::string(info.param.Name); });

TEST(ConvertFontToBmf, FaceMappingNoLatin1CodeGivesHeaderOnly) {
    const Conversion result = Convert(Fixture("no-latin1.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log, Messages{kDone});
    // Header metrics from the face record (height 1000, ascender 800, descender -200).
    const std::vector<std::uint8_t> want = {'F', 'O', 'N', 'T', 0, 16, 13, 4};
    EXPECT_EQ(result.Bytes, want);
}

TEST(ConvertFontToBmf, GlyphThatFailsToLoadIsLeftOutAlone) {
    const Conversion result = Convert(Fixture("bad-glyph.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log, (Messages{"Error loading glyph #65 ('A')! Marking character as unavailable", kDone}));
    ASSERT_EQ(result.DecodeError, "");
    ASSERT_EQ(result.File.Glyphs.size(), 2u);
    EXPECT_EQ(result.File.Glyphs[0].Code, 64);
    EXPECT_EQ(result.File.Glyphs[1].Code, 66);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("bad-glyph.ttf"), 0, 768, 72));
}

TEST(ConvertFontToBmf, NegativeLeftShiftsEveryRecordAndSpaceHasEmptyBlock) {
    // At 12 px per em: 'j' has bitmap_left -2, 'H' 1, the space 0 with an empty bitmap.
    const Conversion result = Convert(Fixture("negative-left.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log, Messages{kDone});
    ASSERT_EQ(result.DecodeError, "");
    EXPECT_EQ(result.File.LineHeight, 15);
    EXPECT_EQ(result.File.Ascent, 13);
    EXPECT_EQ(result.File.Descent, 4);
    ASSERT_EQ(result.File.Glyphs.size(), 3u);
    const auto* space = result.File.Find(' ');
    const auto* h = result.File.Find('H');
    const auto* j = result.File.Find('j');
    ASSERT_TRUE(space && h && j);
    EXPECT_EQ(j->Left, 0);
    EXPECT_EQ(h->Left, 3);
    EXPECT_EQ(space->Left, 2);
    EXPECT_EQ(space->Right, space->Left);
    EXPECT_EQ(space->Bottom, space->Top);
    EXPECT_EQ(space->Width, 0);
    EXPECT_EQ(space->Rows, 0);
    EXPECT_EQ(space->Advance, 3);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("negative-left.ttf"), 0, 768, 72));
}

TEST(ConvertFontToBmf, AllCodesAvailableLeavesOutCodeZeroAndSaysSo) {
    const Conversion result = Convert(Fixture("all-codes.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log,
              (Messages{"All 256 characters are available, but a BMF file can hold only 255 - leaving out character #0",
                        kDone}));
    ASSERT_EQ(result.DecodeError, "");
    EXPECT_EQ(result.File.GlyphCount, 255);
    EXPECT_EQ(result.File.Glyphs.front().Code, 1);
    EXPECT_EQ(result.File.Glyphs.back().Code, 255);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("all-codes.ttf"), 0, 768, 72));
}

TEST(ConvertFontToBmf, BitmapsBeyond255PixelsAreLeftOut) {
    // At 100 px per em 'T' is 300 rows tall and 'W' 300 columns wide.
    const Conversion result = Convert(Fixture("huge-glyph.ttf"), 0, 100 * 64, 72);
    EXPECT_EQ(result.Log,
              (Messages{"Error rendering glyph #84 ('T')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
                        "Error rendering glyph #87 ('W')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
                        kDone}));
    ASSERT_EQ(result.DecodeError, "");
    ASSERT_EQ(result.File.Glyphs.size(), 1u);
    EXPECT_EQ(result.File.Glyphs[0].Code, 'A');
    EXPECT_EQ(result.File.Glyphs[0].Width, 40);
    EXPECT_EQ(result.File.Glyphs[0].Rows, 70);
}

TEST(ConvertFontToBmf, HeaderDependsOnTheFaceOnlyAndRecordsOnTheSize) {
    const Conversion small = Convert(quillor_test::kDejaVuSans, 0, 768, 72);
    const Conversion large = Convert(quillor_test::kDejaVuSans, 0, 3072, 72);
    ASSERT_GE(small.Bytes.size(), 8u);
    ASSERT_GE(large.Bytes.size(), 8u);
    EXPECT_TRUE(std::equal(small.Bytes.begin() + 5, small.Bytes.begin() + 8, large.Bytes.begin() + 5));
    EXPECT_NE(small.Bytes, large.Bytes);
}

TEST(ConvertFontToBmf, SizesFreeTypeRaisesGiveTheSameFile) {
    struct Case { const char* Name; int HeightA, DpiA, HeightB, DpiB; } cases[] = {
        {"half a point is one point", 32, 72, 64, 72},
        {"resolution 0 is 72", 768, 0, 768, 72},
        {"same settings twice", 768, 72, 768, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Conversion a = Convert(quillor_test::kDejaVuSans, 0, c.HeightA, c.DpiA);
        const Conversion b = Convert(quillor_test::kDejaVuSans, 0, c.HeightB, c.DpiB);
        EXPECT_GT(a.File.Glyphs.size(), 0u);
        EXPECT_EQ(a.Bytes, b.Bytes);
    }
}

// Conversions that stop, or cannot write: the message, and what is in the folder afterwards.
TEST(ConvertFontToBmf, StopsBeforeWritingAndLeavesEarlierFileUntouched) {
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    struct Case { const char* Name; std::string Font; int FaceIndex, Height; Messages Log; } cases[] = {
        {"no face open", Fixture("no-such-font.ttf"), 0, 768, {kNoFont}},
        {"negative face index", quillor_test::kDejaVuSans, -1, 768, {kNoFont}},
        {"bitmap font without that size", quillor_test::kFixedPcf, 0, 768, {kCannotSetSize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FontState font;
        CapturingLog loadLog, log;
        int loaded = -1;
        LoadFontFace(font, c.Font.c_str(), c.FaceIndex, loaded, loadLog);
        TempFolder folder;
        quillor_test::WriteBytes(folder.File("old.bmf"), earlier);
        ConvertFontToBmf(font, c.Height, 72, folder.File("old.bmf").c_str(), log);
        ConvertFontToBmf(font, c.Height, 72, folder.File("new.bmf").c_str(), log);
        EXPECT_EQ(log.Messages, (Messages{c.Log[0], c.Log[0]}));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmf"});
        EXPECT_EQ(quillor_test::ReadBytes(folder.File("old.bmf")), earlier);
    }
}

TEST(ConvertFontToBmf, OutputThatCannotBeOpenedCreatesNothing) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    TempFolder folder;
    std::filesystem::create_directory(folder.Path / "folder.bmf");
    const std::string missingFolder = folder.File("missing") + "/out.bmf";
    ConvertFontToBmf(font, 768, 72, missingFolder.c_str(), log);
    ConvertFontToBmf(font, 768, 72, folder.File("folder.bmf").c_str(), log);
    EXPECT_EQ(log.Messages, (Messages{kCannotOpen, kCannotOpen}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"folder.bmf"});
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path / "folder.bmf"));
}

TEST(ConvertFontToBmf, ReplacesAnEarlierFileWithTheNewOne) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    quillor_test::WriteBytes(out, std::vector<std::uint8_t>(100000, 0xAA));
    ConvertFontToBmf(font, 768, 72, out.c_str(), log);
    EXPECT_EQ(log.Messages, Messages{kDone});
    BmfFile file;
    EXPECT_EQ(quillor_test::DecodeBmf(quillor_test::ReadBytes(out), file), "");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"});
}

#ifndef _WIN32
const char kWriteFailed[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it was left as it was :(";

std::FILE* OpenFullDevice(const char*) {
    return std::fopen("/dev/full", "wb");
}

TEST(SaveBmfImage, FullDiskKeepsTheEarlierFileAndSaysSo) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    std::unique_ptr<BmfImage> image(new BmfImage());
    ASSERT_TRUE(RenderBmfImage(font, 768, 72, *image, log));
    TempFolder folder;
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    quillor_test::WriteBytes(folder.File("out.bmf"), earlier);
    EXPECT_FALSE(SaveBmfImage(*image, folder.File("out.bmf").c_str(), log, OpenFullDevice));
    EXPECT_FALSE(SaveBmfImage(*image, folder.File("new.bmf").c_str(), log, OpenFullDevice));
    EXPECT_EQ(log.Messages, (Messages{kWriteFailed, kWriteFailed}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"});
    EXPECT_EQ(quillor_test::ReadBytes(folder.File("out.bmf")), earlier);
}

TEST(WriteBmfImage, ReportsAFailedWriteEvenWhenBuffered) {
    BmfImage image;  // a header alone: small enough to sit in the stream's buffer
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(WriteBmfImage(full, image));
    std::fclose(full);
}
#else
TEST(SaveBmfImage, FileHeldOpenByAnotherProgramIsLeftAsItWas) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    quillor_test::WriteBytes(out, earlier);
    HANDLE held = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ConvertFontToBmf(font, 768, 72, out.c_str(), log);
    CloseHandle(held);
    EXPECT_EQ(log.Messages, Messages{kCannotOpen});
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"});
    EXPECT_EQ(quillor_test::ReadBytes(out), earlier);
}

TEST(OpenBmfOutputStream, OthersMayReadButNotWriteWhileOpen) {
    TempFolder folder;
    const std::string path = folder.File("out.bmf");
    std::FILE* file = OpenBmfOutputStream(path.c_str());
    ASSERT_NE(file, nullptr);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    std::fclose(file);
}
#endif

}  // namespace
