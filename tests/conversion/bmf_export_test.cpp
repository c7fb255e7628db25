// The export end to end: real fonts and the test fonts in, files decoded by
// the tests' own reader, the log's messages in order.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "bmf_export.h"
#include "conversion_test_support.h"

namespace {

using quillor_test::BmfFile;
using quillor_test::CapturingLog;
using quillor_test::Fixture;
using quillor_test::TempFolder;
using Messages = std::vector<std::string>;

// The tests compare whole message lists with these texts word for word, so a change of wording in
// the exporter has to be repeated here, and an extra or reordered message fails as well.
const char kDone[] = "Done converting font.";
const char kCannotOpen[] = "Error trying to write to output file :(";
const char kNoFont[] = "Error writing font - no font loaded";
const char kCannotSetSize[] = "Error writing font - cannot set size. Try picking a truetype or scalable font? :(";
const char kNothingMapped[] =
    "Error writing font - none of the codes has a glyph in the font's character map, so no file was written :(";
const char kNothingConverted[] =
    "Error writing font - none of the font's glyphs could be converted, so no file was written :(";
// Used where the earlier file survives a write that fails, or where no new file is created. The
// in-place variant below is the other outcome: the named file itself was being written, so its old
// content is gone.
const char kWriteFailed[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it was left as it was :(";
const char kWriteFailedInPlace[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it is incomplete :(";

// What one conversion produced. Bytes and File are taken while the temporary folder exists. Path
// serves only to build the expected log line, since the folder object is a local of Convert; tests
// work from Bytes and File instead of opening Path again.
struct Conversion {
    std::string Path;
    Messages Log;
    std::vector<std::uint8_t> Bytes;
    BmfFile File;
    std::string DecodeError;
};

// Opens the face, converts it into a file of a fresh folder and decodes that file.
Conversion Convert(const std::string& fontPath, int faceIndex, int height, int dpi) {
    FontState font;
    CapturingLog log;
    // Loading and converting share one log, so whatever the loader reports comes first in
    // Conversion::Log and an expected list has to include it.
    LoadFontFace(font, fontPath.c_str(), faceIndex, log);
    EXPECT_TRUE(font.FaceReady) << fontPath;
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    ConvertFontToBmf(font, height, dpi, out.c_str(), log);
    EXPECT_FALSE(log.AnyFlagSet);
    Conversion result;
    result.Path = out;
    result.Log = log.Messages;
    result.Bytes = quillor_test::ReadBytes(out);
    // An empty DecodeError means the file decoded. Convert does not check it itself, so each test
    // asserts on it before it trusts File.
    result.DecodeError = quillor_test::DecodeBmf(result.Bytes, result.File);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"}) << "a temporary file was left behind";
    return result;
}

// The conversion's last line: what it wrote.
std::string Wrote(const Conversion& c) {
    // Both numbers come from the file read back, the decoded glyph count and the byte length, so
    // comparing this line with the log also checks the figures that the exporter reports.
    return quillor_test::WrittenLine(c.Path, c.File.Glyphs.size(), c.Bytes.size());
}

// Compares the header fields and then each record in file order. A fatal assertion in here returns
// from this helper only, not from the test that called it.
void ExpectSameGlyphs(const BmfFile& got, const BmfFile& want) {
    EXPECT_EQ(got.GlyphCount, want.GlyphCount);
    EXPECT_EQ(got.LineHeight, want.LineHeight);
    EXPECT_EQ(got.Ascent, want.Ascent);
    EXPECT_EQ(got.Descent, want.Descent);
    // Has to be fatal: the loop below indexes both lists with one counter, and a shorter expected
    // list would be read past its end.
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
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both pixel arrays in full;
        // the trace above already names the code.
        EXPECT_TRUE(g.Pixels == w.Pixels);
    }
}

// Height is in 1/64 point, the unit of FreeType's character sizes, so 768 is 12 points. The pixel
// size is Height / 64 * Dpi / 72: 48 * 64 at 96 dpi gives 64 pixels per em, and at 72 dpi points
// and pixels are the same number.
struct RealFontCase {
    const char* Name;
    std::string Path;
    int FaceIndex, Height, Dpi;
    bool BitmapFont;  // 1-bit rows padded wider than the glyph
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure output,
// where it would otherwise dump the struct's raw bytes.
void PrintTo(const RealFontCase& c, std::ostream* os) { *os << c.Name; }

class RealFontTest : public testing::TestWithParam<RealFontCase> {};

TEST_P(RealFontTest, FileHoldsEveryRenderedCodeExactly) {
    const RealFontCase& c = GetParam();
    const Conversion result = Convert(c.Path, c.FaceIndex, c.Height, c.Dpi);
    ASSERT_EQ(result.DecodeError, "");
    const BmfFile want = quillor_test::ExpectedBmf(c.Path, c.FaceIndex, c.Height, c.Dpi);
    // Without a lower bound, a font that yields nothing on both sides would compare as equal and
    // the test would pass without checking a glyph.
    ASSERT_GT(want.Glyphs.size(), 90u);
    ExpectSameGlyphs(result.File, want);
    // 1-bit rows padded wider than the glyph are converted, not a case to report.
    EXPECT_EQ(result.Log, (Messages{kDone, Wrote(result)}));
    if (c.BitmapFont) {
        for (const auto& glyph : result.File.Glyphs) {
            for (std::uint8_t pixel : glyph.Pixels) {
                // A 1-bit source has no grey levels, so a value in between would mean that bits
                // were unpacked wrongly, for instance by taking padding or packed bytes as pixels.
                // The assertion is fatal to stop at the first bad pixel and not report thousands.
                ASSERT_TRUE(pixel == 0 || pixel == 255) << "code " << glyph.Code;
            }
        }
    }
    // Latin-1 through a Unicode charmap: the C1 controls are absent.
    for (const auto& glyph : result.File.Glyphs) {
        if (!c.BitmapFont) {
            EXPECT_FALSE(glyph.Code >= 128 && glyph.Code < 160) << glyph.Code;
        }
    }
}

// The face index picks a face within a collection, so index 1 is the second one. The lambda turns
// Name into part of the test's name, which is why the names are unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Fonts, RealFontTest,
    testing::Values(RealFontCase{"DejaVuSans12pt", quillor_test::kDejaVuSans, 0, 768, 72, false},
                    RealFontCase{"DejaVuSans48ptAt96dpi", quillor_test::kDejaVuSans, 0, 48 * 64, 96, false},
                    RealFontCase{"DejaVuSerifBold200pt", quillor_test::kDejaVuSerifBold, 0, 200 * 64, 72, false},
                    RealFontCase{"WqyCollectionSecondFace", quillor_test::kWqyCollection, 1, 20 * 64, 72, false},
                    RealFontCase{"FixedPcf13px", quillor_test::kFixedPcf, 0, 13 * 64, 72, true}),
    [](const testing::TestParamInfo<RealFontCase>& info) { return std::string(info.param.Name); });

// A conversion that would write no glyph writes no file: an earlier one stays.
TEST(ConvertFontToBmf, NothingToWriteWritesNoFileAndSaysWhy) {
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    // Builds options that ask for the listed codes alone: each entry of the table is first set to
    // "no character", then each wanted code is mapped to the character of the same number. A code
    // is used directly as an index, so it has to lie within the table.
    auto only = [](std::initializer_list<int> codes) {
        BmfRenderOptions options;
        for (std::uint32_t& character : options.Characters) character = kBmfNoCharacter;
        for (int code : codes) options.Characters[code] = static_cast<std::uint32_t>(code);
        return options;
    };
    // Log is the complete expected list. The last case asks for 'T' (84) and 'W' (87) alone,
    // because the same font's 'A' fits at this size, and with it in the request there would be a
    // glyph to write. The two per-glyph messages then come before the summary.
    struct Case { const char* Name; std::string Font; int Height; BmfRenderOptions Options; Messages Log; } cases[] = {
        {"face mapping no Latin-1 code", Fixture("no-latin1.ttf"), 768, BmfRenderOptions(), {kNothingMapped}},
        {"only the control codes of a text font", quillor_test::kDejaVuSans, 768,
         only({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
               28, 29, 30, 31}),
         {kNothingMapped}},
        {"every glyph asked for too large", Fixture("huge-glyph.ttf"), 100 * 64, only({'T', 'W'}),
         {"Error rendering glyph #84 ('T')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
          "Error rendering glyph #87 ('W')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
          kNothingConverted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FontState font;
        CapturingLog log;
        LoadFontFace(font, c.Font.c_str(), 0, log);
        ASSERT_TRUE(font.FaceReady);
        TempFolder folder;
        quillor_test::WriteBytes(folder.File("old.bmf"), earlier);
        BmfConversionRequest request;
        request.Height = c.Height;
        request.Options = c.Options;
        std::unique_ptr<BmfImage> image(new BmfImage());
        const BmfConversionResult result = ConvertFontToBmf(font, request, folder.File("old.bmf").c_str(), *image, log);
        // Rendered and Written are separate answers: the rendering step ran to its end, but with a
        // glyph count of 0 there was nothing to put in a file. Compare the missing Unicode charmap
        // further down, where Rendered is false too.
        EXPECT_TRUE(result.Rendered);
        EXPECT_FALSE(result.Written);
        EXPECT_EQ(result.GlyphCount, 0);
        EXPECT_EQ(log.Messages, c.Log);
        // The folder still holds the earlier file alone, so neither a temporary file nor an empty
        // replacement was left, and its content is compared next.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmf"});
        EXPECT_EQ(quillor_test::ReadBytes(folder.File("old.bmf")), earlier);
    }
}

// The font offers codes 64, 65 and 66, and 65 cannot be loaded. Its neighbours keep their own
// codes, and the conversion still ends with the done message, so one bad glyph costs one record
// and one log line.
TEST(ConvertFontToBmf, GlyphThatFailsToLoadIsLeftOutAlone) {
    const Conversion result = Convert(Fixture("bad-glyph.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log,
              (Messages{"Error loading glyph #65 ('A')! Marking character as unavailable", kDone, Wrote(result)}));
    ASSERT_EQ(result.DecodeError, "");
    ASSERT_EQ(result.File.Glyphs.size(), 2u);
    EXPECT_EQ(result.File.Glyphs[0].Code, 64);
    EXPECT_EQ(result.File.Glyphs[1].Code, 66);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("bad-glyph.ttf"), 0, 768, 72));
}

TEST(ConvertFontToBmf, NegativeLeftShiftsEveryRecordAndSpaceHasEmptyBlock) {
    // At 12 px per em: 'j' has bitmap_left -2, 'H' 1, the space 0 with an empty bitmap.
    const Conversion result = Convert(Fixture("negative-left.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log, (Messages{kDone, Wrote(result)}));
    ASSERT_EQ(result.DecodeError, "");
    EXPECT_EQ(result.File.LineHeight, 15);
    EXPECT_EQ(result.File.Ascent, 13);
    EXPECT_EQ(result.File.Descent, 4);
    ASSERT_EQ(result.File.Glyphs.size(), 3u);
    const auto* space = result.File.Find(' ');
    const auto* h = result.File.Find('H');
    const auto* j = result.File.Find('j');
    ASSERT_TRUE(space && h && j);
    // The smallest bitmap_left, -2, is subtracted from each record so that no Left is negative:
    // 'j' gives -2 + 2 = 0, 'H' gives 1 + 2 = 3 and the space 0 + 2 = 2. The space is shifted as
    // well, although it has no pixels.
    EXPECT_EQ(j->Left, 0);
    EXPECT_EQ(h->Left, 3);
    EXPECT_EQ(space->Left, 2);
    // An empty bitmap is still a record: its right and bottom edges coincide with left and top,
    // width and rows are 0, and only the advance moves the pen.
    EXPECT_EQ(space->Right, space->Left);
    EXPECT_EQ(space->Bottom, space->Top);
    EXPECT_EQ(space->Width, 0);
    EXPECT_EQ(space->Rows, 0);
    EXPECT_EQ(space->Advance, 3);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("negative-left.ttf"), 0, 768, 72));
}

// With 256 codes available and room for 255, code 0 is the one given up, which leaves exactly
// codes 1 to 255 in ascending order. The notice precedes the done message because the conversion
// goes on.
TEST(ConvertFontToBmf, AllCodesAvailableLeavesOutCodeZeroAndSaysSo) {
    const Conversion result = Convert(Fixture("all-codes.ttf"), 0, 768, 72);
    EXPECT_EQ(result.Log,
              (Messages{"All 256 characters are available, but a BMF file can hold only 255 - leaving out character #0",
                        kDone, Wrote(result)}));
    ASSERT_EQ(result.DecodeError, "");
    EXPECT_EQ(result.File.GlyphCount, 255);
    EXPECT_EQ(result.File.Glyphs.front().Code, 1);
    EXPECT_EQ(result.File.Glyphs.back().Code, 255);
    ExpectSameGlyphs(result.File, quillor_test::ExpectedBmf(Fixture("all-codes.ttf"), 0, 768, 72));
}

// Either dimension alone is enough to refuse a bitmap: 'T' exceeds 255 in rows, 'W' in columns.
// 'A' at 40 by 70 is kept, so the limit applies to each glyph and does not stop the conversion.
TEST(ConvertFontToBmf, BitmapsBeyond255PixelsAreLeftOut) {
    // At 100 px per em 'T' is 300 rows tall and 'W' 300 columns wide.
    const Conversion result = Convert(Fixture("huge-glyph.ttf"), 0, 100 * 64, 72);
    EXPECT_EQ(result.Log,
              (Messages{"Error rendering glyph #84 ('T')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
                        "Error rendering glyph #87 ('W')! Its bitmap is larger than 255 pixels. Marking character as unavailable",
                        kDone, Wrote(result)}));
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
    // Compares the bytes at offsets 5, 6 and 7, as the end of the range is exclusive; the size
    // checks above keep these iterators within both files. The files are rendered at 12 and 48
    // points, and the next check makes sure that the size did change something.
    EXPECT_TRUE(std::equal(small.Bytes.begin() + 5, small.Bytes.begin() + 8, large.Bytes.begin() + 5));
    EXPECT_NE(small.Bytes, large.Bytes);
}

// FreeType raises a character size below one point to one point, so 32 (half a point) and 64 have
// to give identical bytes, and it reads a resolution of 0 as 72. The last case runs the same
// settings twice to show that the output does not vary between runs.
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
        // Two files without glyphs would be equal as well, so the comparison counts only once
        // there is something in them.
        EXPECT_GT(a.File.Glyphs.size(), 0u);
        EXPECT_EQ(a.Bytes, b.Bytes);
    }
}

// Conversions that stop, or cannot write: the message, and what is in the folder afterwards.
TEST(ConvertFontToBmf, StopsBeforeWritingAndLeavesEarlierFileUntouched) {
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    // A face that was not opened gives the "no font loaded" message whatever the reason was. 65536
    // is 1 << 16: FreeType keeps the face number in the low 16 bits and a named instance's number
    // above them, so this is instance 1 of face 0. The bitmap font has its 13-pixel size used
    // elsewhere in these tests, but not the 12 pixels asked for here.
    struct Case { const char* Name; std::string Font; int FaceIndex, Height; Messages Log; } cases[] = {
        {"no face open", Fixture("no-such-font.ttf"), 0, 768, {kNoFont}},
        {"negative face index", quillor_test::kDejaVuSans, -1, 768, {kNoFont}},
        {"named instance's face index", Fixture("variable.ttf"), 65536, 768, {kNoFont}},
        {"bitmap font without that size", quillor_test::kFixedPcf, 0, 768, {kCannotSetSize}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FontState font;
        // What the loader says about a font it cannot open goes to a log of its own, so that the
        // second log holds just the conversions' messages.
        CapturingLog loadLog, log;
        LoadFontFace(font, c.Font.c_str(), c.FaceIndex, loadLog);
        TempFolder folder;
        quillor_test::WriteBytes(folder.File("old.bmf"), earlier);
        EXPECT_FALSE(ConvertFontToBmf(font, c.Height, 72, folder.File("old.bmf").c_str(), log));
        // The second call checks that a failed conversion also creates nothing under a name that
        // did not exist. Each of the two calls adds the one expected message, hence the doubled
        // list below.
        EXPECT_FALSE(ConvertFontToBmf(font, c.Height, 72, folder.File("new.bmf").c_str(), log));
        EXPECT_EQ(log.Messages, (Messages{c.Log[0], c.Log[0]}));
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmf"});
        EXPECT_EQ(quillor_test::ReadBytes(folder.File("old.bmf")), earlier);
    }
}

TEST(ConvertFontToBmf, OutputThatCannotBeOpenedCreatesNothing) {
    FontState font;
    CapturingLog log;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, log);
    TempFolder folder;
    // Two ways for an output path to be unusable: a parent folder that does not exist, and a name
    // already taken by a folder. The parent must not be created, and the folder must stay empty,
    // without a stray temporary file in it.
    std::filesystem::create_directory(folder.Path / "folder.bmf");
    const std::string missingFolder = folder.File("missing") + "/out.bmf";
    EXPECT_FALSE(ConvertFontToBmf(font, 768, 72, missingFolder.c_str(), log));
    EXPECT_FALSE(ConvertFontToBmf(font, 768, 72, folder.File("folder.bmf").c_str(), log));
    EXPECT_EQ(log.Messages, (Messages{kCannotOpen, kCannotOpen}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"folder.bmf"});
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path / "folder.bmf"));
}

TEST(ConvertFontToBmf, ReplacesAnEarlierFileWithTheNewOne) {
    FontState font;
    CapturingLog log;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, log);
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    // Much longer than the new file, so that old bytes surviving behind the new ones would show:
    // they would be counted in the size read back, and the expected log line would no longer
    // match.
    quillor_test::WriteBytes(out, std::vector<std::uint8_t>(100000, 0xAA));
    EXPECT_TRUE(ConvertFontToBmf(font, 768, 72, out.c_str(), log));
    BmfFile file;
    const std::vector<std::uint8_t> bytes = quillor_test::ReadBytes(out);
    EXPECT_EQ(quillor_test::DecodeBmf(bytes, file), "");
    EXPECT_EQ(log.Messages, (Messages{kDone, quillor_test::WrittenLine(out, file.Glyphs.size(), bytes.size())}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmf"});
}

// A device that takes no byte: the disk that is full. It is opened only if it
// is there and is the character device; it is never created (fopen "wb" would
// leave a plain file in its place, which every later run would then write to).
#ifdef _WIN32
const char kFullDevice[] = "Z:\\dev\\full";
#else
const char kFullDevice[] = "/dev/full";
#endif

// Has the signature of a stream opener and ignores the path, so SaveBmfImage can be handed it in
// place of the real one and meets a full disk whatever file it means to write. The default
// argument allows a direct call. The caller owns the returned stream and closes it.
std::FILE* OpenFullDevice(const char* = nullptr) {
#ifdef _WIN32
    HANDLE device = CreateFileA(kFullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        if (GetFileType(device) == FILE_TYPE_CHAR) {
            // Ownership moves along with each step that succeeds: the descriptor takes over the
            // handle here, and the stream takes over the descriptor below. Only the outermost
            // owner may be closed.
            const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(device), _O_WRONLY | _O_BINARY);
            if (fd != -1) {
                if (std::FILE* stream = _fdopen(fd, "wb")) {
                    return stream;
                }
                _close(fd);
                // _close has already closed the handle under the descriptor, so it is marked
                // invalid to keep the CloseHandle below from closing it a second time.
                device = INVALID_HANDLE_VALUE;
            }
        }
        if (device != INVALID_HANDLE_VALUE) {
            CloseHandle(device);
        }
    }
#else
    const int fd = ::open(kFullDevice, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    // The type is checked on the open descriptor and not on the path, so it is certain to describe
    // the file that would be written. On success the stream owns the descriptor, and returning at
    // once skips the close below.
    if (fd != -1 && ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) {
        if (std::FILE* stream = ::fdopen(fd, "wb")) {
            return stream;
        }
    }
    if (fd != -1) {
        ::close(fd);
    }
#endif
    // ADD_FAILURE records the failure without returning, which a function with a return value
    // needs; the fatal macros work only in void functions. The null result still has to be handled
    // by a direct caller.
    ADD_FAILURE() << kFullDevice << " is missing or is not the character device that takes no byte"
                  << " (a plain file in its place?); the disk-full cases need the real device";
    return nullptr;
}

// DejaVu Sans at 12 points rendered, the bytes that any output of it must
// hold, and a fresh folder whose out.bmf holds an earlier, longer file.
class SaveBmfImageTest : public testing::Test {
protected:
    void SetUp() override {
        CapturingLog loadLog;
        LoadFontFace(Font, quillor_test::kDejaVuSans.c_str(), 0, loadLog);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // image that was not rendered.
        ASSERT_TRUE(RenderBmfImage(Font, 768, 72, *Image, loadLog));
        Bytes = EncodeBmfImage(*Image);
        quillor_test::WriteBytes(Out, Earlier);
    }
    // Saves the image rendered in SetUp, by default through the production opener. Tests pass
    // another opener to make the write fail while the rest of the save runs as usual.
    bool Save(const std::string& path, BmfStreamOpener openStream = OpenBmfOutputStream) {
        return SaveBmfImage(*Image, path.c_str(), Log, openStream);
    }

    FontState Font;
    std::unique_ptr<BmfImage> Image{new BmfImage()};
    std::vector<std::uint8_t> Bytes;
    CapturingLog Log;
    TempFolder Folder;
    // Folder has to be declared before Out: members are initialized in the order of their
    // declaration, and this initializer calls Folder.
    const std::string Out = Folder.File("out.bmf");
    const std::vector<std::uint8_t> Earlier = std::vector<std::uint8_t>(100000, 0xAA);
};

TEST_F(SaveBmfImageTest, FullDiskKeepsTheEarlierFileAndSaysSo) {
    EXPECT_FALSE(Save(Out, OpenFullDevice));
    // The same failure for a name that did not exist. The message is the same, and the folder
    // listing shows that neither new.bmf nor a temporary file remains.
    EXPECT_FALSE(Save(Folder.File("new.bmf"), OpenFullDevice));
    EXPECT_EQ(Log.Messages, (Messages{kWriteFailed, kWriteFailed}));
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"out.bmf"});
    EXPECT_EQ(quillor_test::ReadBytes(Out), Earlier);
}

TEST(WriteBmfImage, ReportsAFailedWriteEvenWhenBuffered) {
    BmfImage image;  // a header alone: small enough to sit in the stream's buffer
    std::FILE* full = OpenFullDevice();
    ASSERT_NE(full, nullptr);
    // The few header bytes fit in the stdio buffer, so writing them succeeds and the device's
    // refusal shows only on a flush. A false result therefore needs the flush to happen before the
    // function returns; left to fclose, the error would come too late. The stream stays the
    // caller's to close.
    EXPECT_FALSE(WriteBmfImage(full, image));
    std::fclose(full);
}

// Ties the two output paths together. The other tests in this fixture compare files with Bytes
// from EncodeBmfImage, which proves something only if the stream writer produces the same bytes
// and these decode without error.
TEST_F(SaveBmfImageTest, EncodedImageIsWhatTheStreamGets) {
    std::FILE* file = std::fopen(Folder.File("new.bmf").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteBmfImage(file, *Image));
    std::fclose(file);
    EXPECT_EQ(quillor_test::ReadBytes(Folder.File("new.bmf")), Bytes);
    BmfFile decoded;
    EXPECT_EQ(quillor_test::DecodeBmf(Bytes, decoded), "");
}

bool MakeHardLink(const std::string& existing, const std::string& link) {
#ifdef _WIN32
    // The argument order differs between the systems: CreateHardLinkA takes the new name first,
    // link takes the existing one first.
    return CreateHardLinkA(link.c_str(), existing.c_str(), nullptr) != 0;
#else
    return ::link(existing.c_str(), link.c_str()) == 0;
#endif
}

// A replacement would leave the other name with the old content.
TEST_F(SaveBmfImageTest, FileWithAnotherNameIsWrittenInPlaceForBoth) {
    ASSERT_TRUE(MakeHardLink(Out, Folder.File("other.bmf")));
    EXPECT_TRUE(Save(Out));
    // SaveBmfImage reports just the done message; the line with glyph count and size appears in
    // the logs of ConvertFontToBmf, not here.
    EXPECT_EQ(Log.Messages, Messages{kDone});
    EXPECT_EQ(quillor_test::ReadBytes(Out), Bytes);
    EXPECT_EQ(quillor_test::ReadBytes(Folder.File("other.bmf")), Bytes);
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"other.bmf", "out.bmf"}));
    // Written in place, a write that stops short cannot keep the earlier file, and says so.
    EXPECT_FALSE(Save(Out, OpenFullDevice));
    EXPECT_EQ(Log.Messages.back(), kWriteFailedInPlace);
}

// Which file a path names: the same after a write in place, another after a replace.
std::uint64_t FileIdentity(const std::string& path) {
#ifdef _WIN32
    // Asks for the attributes only and shares everything, so that looking up the identity does not
    // get in the way of other handles to the file. The handle is closed before the result is
    // built.
    HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // The index comes in two 32-bit halves and is joined into one 64-bit number. 0 stands for "no
    // such file", and callers use it to tell a first write from a later one.
    return known ? (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
#else
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
#endif
}

// Paths near the system's limits: wherever the plain write works, so does this
// one, and where a temporary name fits, an earlier file is replaced whole.
TEST_F(SaveBmfImageTest, LongPathsAreWrittenAsThePlainWriteWouldBe) {
    enum Way { kReplaced, kInPlace, kEither };
    // FolderLength is the length of the folder's whole path and NameLength that of the file name
    // with its extension. The path is their sum plus one separator: 247 + 1 + 7 = 255, and 257 + 1
    // + 1 = 259, the longest that fits MAX_PATH with its terminator.
    struct Case {
        const char* Name;
        std::size_t FolderLength;  // 0: the test's folder as it is
        std::size_t NameLength;
        Way Written;
    } cases[] = {
#ifdef _WIN32
        // MAX_PATH is 260 with the terminator; GetTempFileNameA wants folders below 247.
        {"folder of 247, path of 255", 247, 7, kReplaced},
        // Wine's ReplaceFileA moves the earlier file aside under a GetTempFileNameW
        // name first, which these folders leave no room for: then in place.
        {"folder of 250, path of 256", 250, 5, kEither},
        {"folder of 253, path of 259", 253, 5, kEither},
        // No temporary name of two characters fits.
        {"folder of 257, one-letter name", 257, 1, kInPlace},
#endif
        // A name that leaves no room for a temporary suffix within the name limit.
        {"name of 250", 0, 250, kInPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder base;
        std::filesystem::path folder = base.Path;
        if (c.FolderLength != 0) {
            const std::size_t baseLength = base.Path.string().size();
            // The subtraction below is unsigned, so a base path that is already too long would
            // wrap to a huge count. The strict comparison also leaves at least one character for
            // the subfolder's name.
            ASSERT_LT(baseLength + 1, c.FolderLength);
            // Pads the path to the exact length. With a base of 30 characters and a target of 247,
            // it adds a separator and 247 - 30 - 1 = 216 letters.
            folder /= std::string(c.FolderLength - baseLength - 1, 'd');
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            ASSERT_EQ(folder.string().size(), c.FolderLength);
        }
        // The four characters of the extension count towards the length: 7 becomes "nnn.bmf" and
        // 250 becomes 246 letters plus ".bmf". Names of four characters or fewer get no extension,
        // so 1 gives just "n".
        const std::string name = c.NameLength > 4 ? std::string(c.NameLength - 4, 'n') + ".bmf" : std::string(c.NameLength, 'n');
        const std::string out = (folder / name).string();
        for (const char* round : {"new file", "replacing it"}) {
            SCOPED_TRACE(round);
            // The fixture's log is shared by all cases and rounds, and each round expects exactly
            // one message.
            Log.Messages.clear();
            const std::uint64_t before = FileIdentity(out);
            EXPECT_TRUE(Save(out));
            // In the first round the file does not exist yet and its identity is 0, so there is
            // nothing to compare. In the second, the identity has to change for a replacement and
            // stay for a write in place; kEither accepts both and leaves the content checks to
            // decide.
            if (before != 0 && c.Written != kEither) {
                EXPECT_EQ(FileIdentity(out) != before, c.Written == kReplaced);
            }
            EXPECT_EQ(Log.Messages, Messages{kDone});
            EXPECT_EQ(quillor_test::ReadBytes(out), Bytes);
            std::vector<std::string> names;
            // Lists the folder directly because it may be a subfolder of the temporary one. A
            // temporary file left behind would appear as a second entry.
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(names, std::vector<std::string>{name});
        }
    }
}

#ifndef _WIN32
// A replacement takes the earlier file's mode; a new file gets the mode the umask gives.
TEST_F(SaveBmfImageTest, ReplacedFileKeepsItsModeAndNewFileGetsTheUmasks) {
    // An uncommon mode on purpose: a file created afresh with 0666 would get 0604 only under a
    // umask of 062, so finding it afterwards shows that the mode was carried over.
    ASSERT_EQ(chmod(Out.c_str(), 0604), 0);
    EXPECT_TRUE(Save(Out));
    struct stat status;
    ASSERT_EQ(stat(Out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    // The umask belongs to the whole process. It is fixed so that the expected mode is known, 0666
    // without 022 being 0644, and it is restored right after the save, before an assertion could
    // leave the test early.
    const mode_t mask = umask(022);
    EXPECT_TRUE(Save(Folder.File("new.bmf")));
    umask(mask);
    ASSERT_EQ(stat(Folder.File("new.bmf").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(Log.Messages, (Messages{kDone, kDone}));
}

// A symbolic link is written through: the link stays, its file gets the bytes.
TEST_F(SaveBmfImageTest, SymbolicLinkIsWrittenThrough) {
    // The target is relative and is resolved from the link's own folder, so the link refers to the
    // earlier out.bmf beside it.
    ASSERT_EQ(symlink("out.bmf", Folder.File("link.bmf").c_str()), 0);
    EXPECT_TRUE(Save(Folder.File("link.bmf")));
    EXPECT_EQ(Log.Messages, Messages{kDone});
    EXPECT_TRUE(std::filesystem::is_symlink(Folder.Path / "link.bmf"));
    EXPECT_EQ(quillor_test::ReadBytes(Out), Bytes);
    EXPECT_EQ(Folder.Names(), (std::vector<std::string>{"link.bmf", "out.bmf"}));
}
#else
// Another process that holds a file open for reading, sharing read and write
// but not delete (conversion_file_holder, beside this program).
class FileHeldByAnotherProcess {
public:
    // Starts the holder and waits until it reports that it has the file open. A failure does not
    // throw; it leaves Holding() false, which the test has to check. The process id and a counter
    // make the event names unique among processes and among objects in this one.
    FileHeldByAnotherProcess(const std::string& path, const std::string& reportPath) {
        static int serial = 0;
        const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
        const std::string readyName = "quillor-holder-ready-" + tag, releaseName = "quillor-holder-release-" + tag;
        // Both events are created before the process starts, so their names exist when the holder
        // looks for them. They are manual-reset and start unsignalled, so a signal stays set even
        // if the other side begins to wait later.
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
        char self[MAX_PATH] = {};
        // The buffer starts zeroed and its last byte is kept out of the call, so the path is
        // terminated even if it is cut off.
        GetModuleFileNameA(nullptr, self, MAX_PATH - 1);
        const std::string holder = (std::filesystem::path(self).parent_path() / "conversion_file_holder.exe").string();
        std::string command = "\"" + holder + "\" \"" + path + "\" " + readyName + " " + releaseName + " \"" + reportPath + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (ready_ && release_ && CreateProcessA(holder.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
            CloseHandle(process_.hThread);
            HANDLE both[] = {ready_, process_.hProcess};
            // Waits for the ready event or the end of the process, whichever comes first. Only
            // index 0, the event, counts as holding; a holder that exits early ends the wait at
            // once with index 1, without using up the 30 seconds.
            holding_ = WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
        }
    }
    // Lets the process go even if the test stopped before Release(). Setting the event twice does
    // no harm, and a holder that does not end within 30 seconds is terminated, so that it cannot
    // keep the file open after the test. hProcess is null if no process was started.
    ~FileHeldByAnotherProcess() {
        if (process_.hProcess) {
            SetEvent(release_);
            if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0) {
                TerminateProcess(process_.hProcess, 1);
            }
            CloseHandle(process_.hProcess);
        }
        if (ready_) CloseHandle(ready_);
        if (release_) CloseHandle(release_);
    }
    // The object owns its event and process handles; a copy would close them a second time.
    FileHeldByAnotherProcess(const FileHeldByAnotherProcess&) = delete;
    FileHeldByAnotherProcess& operator=(const FileHeldByAnotherProcess&) = delete;

    bool Holding() const { return holding_; }

    // Lets the holder report what its handle reads and end; false unless it did so in time.
    bool Release() {
        // Starts as a failure code, so the result is true only if the process ended in time, its
        // exit code could be read, and that code is 0. The process handle stays open for the
        // destructor to close.
        DWORD code = 1;
        SetEvent(release_);
        const bool ended = WaitForSingleObject(process_.hProcess, 30000) == WAIT_OBJECT_0 &&
                           GetExitCodeProcess(process_.hProcess, &code);
        return ended && code == 0;
    }

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_ = {};
    bool holding_ = false;
};

// No replace can take a file from a program that does not share delete; the
// plain write can, and so the file that program has open gets the new bytes.
TEST_F(SaveBmfImageTest, FileAnotherProcessReadsIsWrittenInPlace) {
    // The report goes to a folder of its own, so that the listing of the output folder at the end
    // can still demand out.bmf alone.
    TempFolder reports;
    FileHeldByAnotherProcess holder(Out, reports.File("seen.bin"));
    ASSERT_TRUE(holder.Holding());
    EXPECT_TRUE(Save(Out));
    // Has to come before seen.bin is read: only when the holder has ended is its report complete.
    // That report shows what the handle opened before the save reads afterwards, which tells a
    // write in place from a replacement.
    ASSERT_TRUE(holder.Release());
    EXPECT_EQ(Log.Messages, Messages{kDone});
    EXPECT_EQ(quillor_test::ReadBytes(Out), Bytes);
    EXPECT_EQ(quillor_test::ReadBytes(reports.File("seen.bin")), Bytes);
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"out.bmf"});
}

TEST_F(SaveBmfImageTest, HiddenFileStaysHidden) {
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN;
    ASSERT_TRUE(SetFileAttributesA(Out.c_str(), hidden | FILE_ATTRIBUTE_ARCHIVE));
    // Confirms that the file system kept the attribute, so that a failure after the save can be
    // put down to the save and not to the setup.
    ASSERT_EQ(GetFileAttributesA(Out.c_str()) & hidden, hidden);
    const std::uint64_t before = FileIdentity(Out);
    EXPECT_TRUE(Save(Out));
    EXPECT_EQ(Log.Messages, Messages{kDone});
    EXPECT_EQ(GetFileAttributesA(Out.c_str()) & hidden, hidden);
    // Staying hidden would be no achievement for a write in place. The changed identity shows that
    // this is a new file which was given the attribute.
    EXPECT_NE(FileIdentity(Out), before) << "not replaced whole";
    EXPECT_EQ(quillor_test::ReadBytes(Out), Bytes);
    EXPECT_EQ(Folder.Names(), std::vector<std::string>{"out.bmf"});
}

TEST(SaveBmfImage, FileHeldOpenByAnotherProgramIsLeftAsItWas) {
    FontState font;
    CapturingLog log;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, log);
    TempFolder folder;
    const std::string out = folder.File("out.bmf");
    const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
    quillor_test::WriteBytes(out, earlier);
    // Shares reading only, so neither the plain write nor a replacement can get at the file. That
    // is the difference from the holder process above, which shares writing and so leaves the
    // write in place as a way.
    HANDLE held = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ConvertFontToBmf(font, 768, 72, out.c_str(), log);
    // Closed before the checks, so that the file can be read back whatever sharing the reader asks
    // for.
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
    // Both attempts share everything themselves, so a refusal can come only from the sharing mode
    // that the stream was opened with. The reader would fail without FILE_SHARE_WRITE, because the
    // stream already has write access.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Read before the handles are closed, since a later system call may overwrite the last error.
    // The exact code matters: a missing file or a lack of rights would fail the open too.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    std::fclose(file);
}
#endif

}  // namespace

namespace {

const char kNoUnicodeCharmap[] = "Error writing font - the font has no Unicode character map :(";

// Faces without a Unicode charmap: X11 fonts of other code pages and a
// Wingdings-style font whose only cmap is (3,0) "symbol". Their codes go
// through the font's own charmap, and the pixels are FreeType's own through it.
struct OwnCharmapCase {
    // Charmap tells the tests' own renderer which charmap to use for the expected file. MinGlyphs
    // is checked against that expectation, so a font for which both sides find next to nothing
    // does not pass.
    const char* Name;
    std::string Path;
    int Height;
    quillor_test::ExpectedCharmap Charmap;
    std::size_t MinGlyphs;
    std::vector<int> Codes;  // codes the file must hold
};

void PrintTo(const OwnCharmapCase& c, std::ostream* os) { *os << c.Name; }

class OwnCharmapTest : public testing::TestWithParam<OwnCharmapCase> {};

TEST_P(OwnCharmapTest, CodesAreTheFontsOwn) {
    const OwnCharmapCase& c = GetParam();
    const Conversion result = Convert(c.Path, 0, c.Height, 72);
    ASSERT_EQ(result.DecodeError, "");
    EXPECT_EQ(result.Log, (Messages{kDone, Wrote(result)}));
    const BmfFile want = quillor_test::ExpectedBmf(c.Path, 0, c.Height, 72, c.Charmap);
    EXPECT_GE(want.Glyphs.size(), c.MinGlyphs);
    ExpectSameGlyphs(result.File, want);
    for (int code : c.Codes) {
        // The comparison above would also hold if both sides chose the same wrong charmap; these
        // codes, picked for each font by hand, have to be in the file regardless.
        EXPECT_NE(result.File.Find(code), nullptr) << code;
    }
}

const std::string kMisc = quillor_test::kFontDir + "/X11/misc/";

// The bitmap fonts are asked for at the pixel height in their file names, such as 20 * 64 for
// 10x20, because at 72 dpi one point is one pixel and a bitmap font offers just its own sizes.
INSTANTIATE_TEST_SUITE_P(
    Fonts, OwnCharmapTest,
    testing::Values(
        // 0xA1 is A with ogonek in ISO 8859-2, 0xC1 small a in KOI8-R, 0xB0 capital Yo in ISO 8859-5.
        OwnCharmapCase{"Iso8859_2Pcf", kMisc + "10x20-ISO8859-2.pcf.gz", 20 * 64, quillor_test::ExpectedCharmap::Only,
                       190, {'A', 0xA1, 0xFF}},
        OwnCharmapCase{"Koi8RPcf", kMisc + "6x13-KOI8-R.pcf.gz", 13 * 64, quillor_test::ExpectedCharmap::Only, 190,
                       {'A', 0xC1, 0xFF}},
        OwnCharmapCase{"Iso8859_5Pcf", kMisc + "10x20-ISO8859-5.pcf.gz", 20 * 64, quillor_test::ExpectedCharmap::Only,
                       190, {'A', 0xB0}},
        OwnCharmapCase{"SymbolCmap", Fixture("symbol.ttf"), 768, quillor_test::ExpectedCharmap::Symbol, 5,
                       {0x20, 0x41, 0x61, 0xB7, 0xFE}}),
    [](const testing::TestParamInfo<OwnCharmapCase>& info) { return std::string(info.param.Name); });

// Default options apart from the charmap, so that a difference between two conversions below comes
// from the charmap alone.
BmfRenderOptions WithCharmap(BmfCharmap charmap) {
    BmfRenderOptions options;
    options.Charmap = charmap;
    return options;
}

// The charmap asked for, and the face's charmap afterwards: a conversion
// through the font's own leaves the next default one as it would be.
TEST(ConvertFontToBmf, CharmapAskedForIsUsedAndTheDefaultComesBack) {
    FontState font;
    CapturingLog log;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, log);
    BmfConversionRequest request;
    std::unique_ptr<BmfImage> image(new BmfImage());
    // With a null path the conversion renders into the image and writes no file. It adds no
    // message either, not even the done one, which is why the log is still expected to be empty
    // after three conversions.
    ConvertFontToBmf(font, request, nullptr, *image, log);
    const std::vector<std::uint8_t> unicode = EncodeBmfImage(*image);

    // DejaVu Sans's own charmap besides Unicode is (1,0) Mac Roman: 0xA5 is the bullet there.
    request.Options = WithCharmap(BmfCharmap::Font);
    ASSERT_TRUE(ConvertFontToBmf(font, request, nullptr, *image, log).Rendered);
    // The conversion leaves its charmap selected on the face. That is the state the next
    // conversion starts from, and the reason for checking that the default one selects Unicode
    // again.
    EXPECT_EQ(font.Face->charmap->encoding, FT_ENCODING_APPLE_ROMAN);
    EXPECT_TRUE(image->Available[0xA5]);
    // Shows that the two charmaps give different files for this font; otherwise the equality check
    // after the switch back would prove nothing.
    EXPECT_NE(EncodeBmfImage(*image), unicode);

    request.Options = WithCharmap(BmfCharmap::Automatic);
    ConvertFontToBmf(font, request, nullptr, *image, log);
    EXPECT_EQ(font.Face->charmap->encoding, FT_ENCODING_UNICODE);
    EXPECT_EQ(EncodeBmfImage(*image), unicode);
    EXPECT_EQ(log.Messages, Messages{});

    // Unicode where the face has none: said, and nothing written.
    FontState symbol;
    // The same log can go on being used because it was just found empty, so the single message
    // expected at the end belongs to this face.
    LoadFontFace(symbol, Fixture("symbol.ttf").c_str(), 0, log);
    TempFolder folder;
    request.Options = WithCharmap(BmfCharmap::Unicode);
    const BmfConversionResult result = ConvertFontToBmf(symbol, request, folder.File("out.bmf").c_str(), *image, log);
    EXPECT_FALSE(result.Rendered);
    EXPECT_FALSE(result.Written);
    EXPECT_EQ(log.Messages, Messages{kNoUnicodeCharmap});
    EXPECT_TRUE(folder.Names().empty());
}

// Fonts found by fuzzing whose huge outlines FreeType took seconds to render
// before they were refused: refused from the loaded outline now. The times
// are the benchmark's business; here what they convert to.
TEST(ConvertFontToBmf, HugeOutlinesAreRefusedWithoutRendering) {
    // Glyphs is the number of records written and TooLarge the number of glyphs refused for their
    // size. Both are fixed figures for these fonts, so a change in the size check shows up here
    // even if the conversion still succeeds.
    struct Case { const char* Name; std::size_t Glyphs, TooLarge; } cases[] = {
        {"slow-raster-1.ttf", 92, 15},
        {"slow-raster-2.ttf", 82, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = std::string(QUILLOR_FUZZ_CASE_DIR) + "/" + c.Name;
        const Conversion result = Convert(path, 0, 768, 72);
        ASSERT_EQ(result.DecodeError, "");
        EXPECT_EQ(result.File.Glyphs.size(), c.Glyphs);
        // Guards the index below: with fewer than two messages the unsigned subtraction would
        // wrap.
        ASSERT_GE(result.Log.size(), 2u);
        EXPECT_EQ(result.Log[result.Log.size() - 2], kDone);
        std::size_t tooLarge = 0;
        // The last two messages are the done line and the line saying what was written, so the
        // loop stops before them; writing i + 2 on the left avoids a subtraction that could wrap.
        // Messages about other kinds of glyph failure are allowed and not counted.
        for (std::size_t i = 0; i + 2 < result.Log.size(); ++i) {
            tooLarge += result.Log[i].find("Its bitmap is larger than 255 pixels") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(tooLarge, c.TooLarge);
    }
}

}  // namespace
