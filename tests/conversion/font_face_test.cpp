// Opening and closing the face: states, messages and the last face index that opened.
#include <gtest/gtest.h>

#include "bmf_export.h"
#include "conversion_test_support.h"
#include "font_face.h"

namespace {

using quillor_test::CapturingLog;
using quillor_test::Fixture;
using quillor_test::TempFolder;

// Tests compare each message whole, as the sole entry of the log, so a change of wording or a
// second logged line fails them. This text is for a file that no driver recognises; missing, empty
// and out-of-range cases get the next one.
const char kUnsupported[] =
    "Error reading font - it could be opened and read, but it appears ... that its font format is unsupported :(";
const char kOpenFailed[] =
    "Error reading font - the font file could not ... be opened or read, or simply that it is broken...";
const char kInitFailed[] = "Error initializing the FreeType library :(";

// Message picks the branch of the test: when it is set, NumFaces and Style are not read, which is
// why the failing rows leave them 0 and null.
struct LoadCase {
    const char* Name;
    std::string Path;
    int FaceIndex;
    const char* Message;  // null: opens without a word
    long NumFaces;
    const char* Style;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.Name; }

class LoadFontFaceTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadFontFaceTest, LogsTheStepThatFailedAndKeepsTheLastGoodIndex) {
    const LoadCase& c = GetParam();
    FontState font;
    CapturingLog log;
    // No row that should open asks for face -1, so finding -1 afterwards means that no successful
    // load stored its index.
    int loaded = -1;
    LoadFontFace(font, c.Path.c_str(), c.FaceIndex, loaded, log);
    EXPECT_FALSE(log.AnyFlagSet);
    // Checked for failing rows too: a face that cannot be opened leaves the library started, and
    // FreeFontFace has to release it later.
    EXPECT_TRUE(font.LibraryReady);
    EXPECT_NE(font.Library, nullptr);
    if (c.Message == nullptr) {
        // The streamed front() is evaluated only when the expectation fails, that is when there is
        // a message, so an empty vector is not touched.
        EXPECT_TRUE(log.Messages.empty()) << log.Messages.front();
        // An assertion rather than an expectation, because the lines below dereference Face.
        ASSERT_TRUE(font.FaceReady);
        EXPECT_EQ(loaded, c.FaceIndex);
        EXPECT_EQ(font.Face->num_faces, c.NumFaces);
        EXPECT_STREQ(font.Face->style_name, c.Style);
    } else {
        EXPECT_EQ(log.Messages, std::vector<std::string>{c.Message});
        EXPECT_FALSE(font.FaceReady);
        EXPECT_EQ(font.Face, nullptr);
        EXPECT_EQ(loaded, -1);
    }
}

// Row names become test names, so they must be unique and made of letters, digits and underscores.
// The large indices are chosen for their low 16 bits: 0x10002 cut to 16 bits is 2, a face that
// opens in ThirdOfThreeFaces, so a loader that let the cut happen would open it and fail the row.
INSTANTIATE_TEST_SUITE_P(
    Fonts, LoadFontFaceTest,
    testing::Values(
        LoadCase{"DejaVuSans", quillor_test::kDejaVuSans, 0, nullptr, 1, "Book"},
        LoadCase{"CollectionSecondFace", quillor_test::kWqyCollection, 1, nullptr, 2, "Regular"},
        LoadCase{"GzippedPcf", quillor_test::kFixedPcf, 0, nullptr, 1, "SemiCondensed"},
        LoadCase{"ThirdOfThreeFaces", Fixture("three-faces.ttc"), 2, nullptr, 3, "Third"},
        LoadCase{"FourthOfThreeFaces", Fixture("three-faces.ttc"), 3, kOpenFailed, 0, nullptr},
        LoadCase{"SecondFaceOfSingleFaceFile", quillor_test::kDejaVuSans, 1, kOpenFailed, 0, nullptr},
        LoadCase{"NegativeFaceIndex", quillor_test::kDejaVuSans, -1, kOpenFailed, 0, nullptr},
        LoadCase{"VariableFontFirstFace", Fixture("variable.ttf"), 0, nullptr, 1, "Regular"},
        // FreeType would open a named instance, or face 0 of a driver that keeps
        // only the low 16 bits of the index: refused as a negative index is.
        LoadCase{"NamedInstanceIndexOfVariableFont", Fixture("variable.ttf"), 65536, kOpenFailed, 0, nullptr},
        LoadCase{"IndexAbove65535OfPcf", quillor_test::kFixedPcf, 65536, kOpenFailed, 0, nullptr},
        LoadCase{"IndexAbove65535OfCollection", Fixture("three-faces.ttc"), 0x10002, kOpenFailed, 0, nullptr},
        LoadCase{"LargestFaceIndex", Fixture("variable.ttf"), 0x7FFFFFFF, kOpenFailed, 0, nullptr},
        LoadCase{"FaceIndex65535BeyondTheFaces", quillor_test::kFixedPcf, 65535, kOpenFailed, 0, nullptr},
        LoadCase{"MissingFile", Fixture("no-such-font.ttf"), 0, kOpenFailed, 0, nullptr},
        LoadCase{"NoDriverKnowsIt", Fixture("not-a-font.ttf"), 0, kUnsupported, 0, nullptr},
        // FreeType 2.12 answers "unknown format" here; to the user it is a broken file.
        LoadCase{"EmptyFile", Fixture("empty.ttf"), 0, kOpenFailed, 0, nullptr}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.Name); });

// Every failing load here follows a good one, so there is an open face to close and a stored index
// that must survive.
TEST(LoadFontFace, FailedLoadClosesTheEarlierFaceAndKeepsItsIndex) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, Fixture("three-faces.ttc").c_str(), 1, loaded, log);
    ASSERT_TRUE(font.FaceReady);
    LoadFontFace(font, Fixture("three-faces.ttc").c_str(), 7, loaded, log);
    // Two loads but one message: the good load was silent. Later failures add to the same log, so
    // it is compared only here.
    EXPECT_EQ(log.Messages, std::vector<std::string>{kOpenFailed});
    EXPECT_FALSE(font.FaceReady);
    EXPECT_TRUE(font.LibraryReady);
    EXPECT_EQ(loaded, 1);
    // A negative index never reaches the face either, even with a good one open before.
    LoadFontFace(font, Fixture("three-faces.ttc").c_str(), 0, loaded, log);
    ASSERT_TRUE(font.FaceReady);
    // The index stored just before is 0, so writing -2 to loaded, or resetting it to -1, would
    // show.
    LoadFontFace(font, Fixture("three-faces.ttc").c_str(), -2, loaded, log);
    EXPECT_FALSE(font.FaceReady);
    EXPECT_EQ(font.Face, nullptr);
    EXPECT_EQ(loaded, 0);
    // Nor does one that FreeType would take for a named instance.
    LoadFontFace(font, Fixture("variable.ttf").c_str(), 0, loaded, log);
    ASSERT_TRUE(font.FaceReady);
    LoadFontFace(font, Fixture("variable.ttf").c_str(), 65536, loaded, log);
    EXPECT_FALSE(font.FaceReady);
    EXPECT_EQ(font.Face, nullptr);
    EXPECT_EQ(loaded, 0);
}

// No FreeFontFace between the two loads: the second call itself has to deal with the face and
// library already held.
TEST(LoadFontFace, LoadingTwiceStartsAfreshAndSaysNothing) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    EXPECT_TRUE(log.Messages.empty());
    ASSERT_TRUE(font.FaceReady);
    // Ties the face to the library now in the state; a face left from the first load would point
    // to the earlier library.
    EXPECT_EQ(font.Face->glyph->library, font.Library);
    EXPECT_STREQ(font.Face->family_name, "DejaVu Sans");
}

// Has the shape of FT_Init_FreeType but fails after filling in the pointer, so a caller that tests
// the pointer instead of the returned error is caught.
FT_Error FailingInit(FT_Library* library) {
    *library = reinterpret_cast<FT_Library>(0xdeadbeef);  // must not be taken for a handle
    return FT_Err_Out_Of_Memory;
}

TEST(LoadFontFace, FailedLibraryStartLogsOnceAndHoldsNoHandle) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    ASSERT_TRUE(font.FaceReady);
    // The start function is a parameter here, which lets the test force a failure while a good
    // face is still open.
    LoadFontFaceWith(FailingInit, font, quillor_test::kDejaVuSans.c_str(), 0, loaded, log);
    EXPECT_EQ(log.Messages, std::vector<std::string>{kInitFailed});
    EXPECT_FALSE(font.LibraryReady);
    EXPECT_FALSE(font.FaceReady);
    EXPECT_EQ(font.Library, nullptr);
    EXPECT_EQ(font.Face, nullptr);
    EXPECT_EQ(loaded, 0);
    FreeFontFace(font);  // nothing left to release
    EXPECT_EQ(log.Messages.size(), 1u);
}

// Fonts are read into memory whole up to 32 MB and piece by piece above that:
// the same font behind 33 MB of padding (TrueType reads its tables by offset)
// converts to the same bytes either way.
TEST(FontFileReading, AFileTooLargeToReadWholeConvertsTheSame) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes = quillor_test::ReadBytes(quillor_test::kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    // The added zeros go after the font's last byte, so table offsets stay valid. 33u << 20 is
    // 34,603,008 bytes, already over the 33,554,432 of 32 MB before the font itself is counted.
    bytes.resize(bytes.size() + (33u << 20));
    const std::string padded = folder.File("padded.ttf");
    quillor_test::WriteBytes(padded, bytes);

    std::vector<std::uint8_t> written[2];
    const std::string fonts[2] = {quillor_test::kDejaVuSans, padded};
    for (int i = 0; i < 2; ++i) {
        FontState font;
        CapturingLog log;
        LoadFontFace(font, fonts[i].c_str(), 0, log);
        ASSERT_TRUE(font.FaceReady) << fonts[i];
        const std::string out = folder.File(i == 0 ? "whole.bmf" : "pieces.bmf");
        ConvertFontToBmf(font, 12 * 64, 72, out.c_str(), log);
        written[i] = quillor_test::ReadBytes(out);
    }
    // Two missing or empty outputs would also compare equal, so the first must hold something
    // before the comparison means anything.
    EXPECT_GT(written[0].size(), 8u);
    EXPECT_EQ(written[0], written[1]);
}

// After a failed open there is a library but no face; the first call must release just that, and
// the second finds both flags already false.
TEST(FreeFontFace, ReleasesAfterFailedOpenAndIsHarmlessTwice) {
    FontState font;
    CapturingLog log;
    int loaded = -1;
    LoadFontFace(font, Fixture("no-such-font.ttf").c_str(), 0, loaded, log);
    ASSERT_TRUE(font.LibraryReady);
    FreeFontFace(font);
    EXPECT_FALSE(font.LibraryReady);
    EXPECT_FALSE(font.FaceReady);
    EXPECT_EQ(font.Library, nullptr);
    FreeFontFace(font);
    EXPECT_FALSE(font.LibraryReady);
}

}  // namespace
