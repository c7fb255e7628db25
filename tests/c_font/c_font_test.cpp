// Fonts that quillorc wrote as C source at build time, compiled into this
// test: they draw the pixels of the BMF file of the same size (through the
// file's own reader) and of FreeType's rendering, at each pixel depth, and
// carry the size's metrics and the charset.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include "bmf_reader.h"
#include "c_font_writer.h"
#include "dejavu12_1.h"
#include "dejavu12_2.h"
#include "dejavu12_4.h"
#include "dejavu12_8.h"
#include "dejavu12_cp1251.h"
#include "dejavu48_8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An array rather than a pointer, so that sizeof kSample - 1 gives the length without the
// terminator.
const char kSample[] = "Quillor draws {fonts} from flash: 0123456789 @#&%$ jumpy WAVE gq|";
// One byte per character, as Latin-1 has them. The literal is split after \xDF because the e that
// follows is a hexadecimal digit and would be taken into the escape.
const char kLatin1Sample[] = "Gr\xFC\xDF" "e, \xA9 \xC5ngstr\xF6m \xBF\xE6?";

// One byte per pixel with no padding between rows, so Width is also the stride handed to the
// drawing calls. The pixels start at zero, which the counting of ink relies on.
struct Image {
    Image(int width, int height) : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height) {}
    int Width, Height;
    Bytes Pixels;
};

// A file that cannot be opened gives an empty vector and no error, so callers learn of it only
// from what they do with the bytes.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds the bytes for as long as the font parsed from them, so it makes no difference whether the
// font points back into them.
struct BmfFile {
    Bytes Data;
    std::unique_ptr<bmf_font> Font{new bmf_font()};
};

// The check is an EXPECT because the ASSERT macros cannot be used in a function that returns a
// value. After a failed parse the test goes on with a non-null file.
std::unique_ptr<BmfFile> LoadBmf(const char* name) {
    std::unique_ptr<BmfFile> file(new BmfFile());
    file->Data = ReadFile(std::string(QUILLOR_C_FONT_DIR) + "/" + name);
    bmf_error error;
    EXPECT_EQ(bmf_parse(file->Font.get(), file->Data.data(), file->Data.size(), &error), BMF_OK) << name;
    return file;
}

const unsigned char* Codes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Draws on a fresh black image and passes the call's return value out through end, to be compared
// with another drawing's end position. The target holds a raw pointer into image.Pixels, so it
// must not outlive this function.
Image DrawC(const bmf_cfont& font, const char* text, int width, int height, int x, int baseline, long long* end) {
    Image image(width, height);
    bmf_target target;
    bmf_target_init(&target, BMF_TARGET_GRAY8, image.Pixels.data(), width, height, static_cast<std::size_t>(width));
    *end = bmf_cfont_draw(&font, &target, Codes(text), std::char_traits<char>::length(text), x, baseline);
    return image;
}

// Coverage as a font of bpp bits stores and draws it.
std::uint8_t AtDepth(std::uint8_t coverage, int bpp) {
    // Rounds to the nearest of the 2^bpp levels, then spreads the levels over 0 to 255. At 2 bits
    // coverage 100 gives (300 + 127) / 255 = 1, drawn as 85; at 1 bit 127 gives 0 and 128 gives
    // 255. For 1, 2, 4 and 8 bits 255 / mask is exact, and 8 bits change nothing.
    const unsigned mask = (1u << bpp) - 1u;
    const unsigned level = (coverage * mask + 127u) / 255u;
    return static_cast<std::uint8_t>(level * (255u / mask));
}

// Two blank images are equal too, so the tests also ask for a minimum of ink.
std::size_t Inked(const Image& image) {
    return static_cast<std::size_t>(
        std::count_if(image.Pixels.begin(), image.Pixels.end(), [](std::uint8_t v) { return v != 0; }));
}

struct DepthCase {
    const bmf_cfont* Font;
    int Bpp;
};

// The BMF drawing is made once and rounded per depth. Rounding after glyphs were combined by
// maximum equals rounding them before, since AtDepth never reverses the order of two coverages.
TEST(CFont, DrawsTheBmfFilesPixelsAtEachDepth) {
    const std::unique_ptr<BmfFile> bmf = LoadBmf("dejavu12.bmf");
    const int width = 600, height = 24, x = 3, baseline = 15;
    Image expected(width, height);
    const long long bmfEnd = bmf_draw(bmf->Font.get(), Codes(kSample), sizeof kSample - 1, expected.Pixels.data(),
                                      width, height, static_cast<std::size_t>(width), x, baseline, 255, BMF_BLEND_MAX);
    // Fatal, as a blank reference would let the pixel comparison below pass without showing
    // anything.
    ASSERT_GT(Inked(expected), 500u);
    const DepthCase cases[] = {{&dejavu12_8, 8}, {&dejavu12_4, 4}, {&dejavu12_2, 2}, {&dejavu12_1, 1}};
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.Bpp);
        EXPECT_EQ(c.Font->bpp, c.Bpp);
        // The printable ASCII codes 32 to 126 make 95 glyphs.
        EXPECT_EQ(c.Font->glyph_count, 95);
        long long end = 0;
        const Image got = DrawC(*c.Font, kSample, width, height, x, baseline, &end);
        EXPECT_EQ(end, bmfEnd);
        int wrong = 0;
        // Stops at five wrong pixels per depth, as one bad offset could otherwise report thousands
        // of the 14400.
        for (std::size_t i = 0; i < got.Pixels.size() && wrong < 5; ++i) {
            const std::uint8_t want = AtDepth(expected.Pixels[i], c.Bpp);
            if (got.Pixels[i] != want) {
                ADD_FAILURE() << "pixel " << i % width << "," << i / width << ": " << int(got.Pixels[i]) << ", want "
                              << int(want);
                ++wrong;
            }
        }
    }
}

// At 48 points the bitmaps pass 64 KB, so the offsets are 32-bit.
TEST(CFont, LargeSizeWithWideOffsetsDrawsTheBmfFilesPixels) {
    // Just one of the two offset tables is set. A 16-bit offset reaches no further than 65535.
    EXPECT_EQ(dejavu48_8.offsets16, nullptr);
    ASSERT_NE(dejavu48_8.offsets32, nullptr);
    const std::unique_ptr<BmfFile> bmf = LoadBmf("dejavu48.bmf");
    const int width = 2000, height = 80, x = 0, baseline = 55;
    // The loop variable is a pointer, so the length has to come from char_traits; sizeof would
    // give the pointer's size.
    for (const char* text : {kSample, kLatin1Sample}) {
        Image expected(width, height);
        const long long bmfEnd =
            bmf_draw(bmf->Font.get(), Codes(text), std::char_traits<char>::length(text), expected.Pixels.data(), width,
                     height, static_cast<std::size_t>(width), x, baseline, 255, BMF_BLEND_MAX);
        long long end = 0;
        const Image got = DrawC(dejavu48_8, text, width, height, x, baseline, &end);
        EXPECT_EQ(end, bmfEnd);
        EXPECT_GT(Inked(got), 2000u);
        // The font has 8 bits per pixel, so the images must match byte for byte and AtDepth is not
        // needed.
        EXPECT_TRUE(got.Pixels == expected.Pixels) << text;
    }
}

// Owns the library and the face for one test. The constructor can only record a failure, not stop
// the test, so users must check Face() for null before using it.
class FreeTypeFace {
public:
    FreeTypeFace() {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, QUILLOR_C_FONT_FACE, 0, &face_), 0);
    }
    ~FreeTypeFace() {
        // The face goes first because it belongs to the library. The null checks cover a
        // constructor that got only part of the way.
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FT_Face Face() const { return face_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// FreeType's own rendering of the sample, glyph by glyph at whole-pixel pens,
// coverage combined by maximum: the 8-bit C font gives the same image, moved
// right by the font's MinLeft as BMF files are.
TEST(CFont, DrawsWhatFreeTypeRenders) {
    FreeTypeFace ft;
    FT_Face face = ft.Face();
    ASSERT_NE(face, nullptr);
    // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so this asks for 12 pixels
    // per em.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 72, 72), 0);
    // FreeType's metrics are in 64ths of a pixel; adding 63 rounds up, so 704 gives 11 and 705
    // gives 12. Its descender is negative below the baseline, while the font's is compared as a
    // positive depth.
    EXPECT_EQ(dejavu12_8.ascender, (face->size->metrics.ascender + 63) / 64);
    EXPECT_EQ(dejavu12_8.descender, (-face->size->metrics.descender + 63) / 64);
    EXPECT_EQ(dejavu12_8.line_height, (face->size->metrics.height + 63) / 64);
    EXPECT_EQ(dejavu12_8.line_height, 14);

    // Starts at zero, so it ends as the furthest reach left of the pen, or zero if no glyph
    // reaches there. All 95 codes count, not just those in the sample, because the shift belongs
    // to the font.
    int minLeft = 0;
    for (int code = 32; code <= 126; ++code) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        minLeft = std::min(minLeft, face->glyph->bitmap_left);
    }
    const int width = 600, height = 24, x = 3, baseline = 15;
    Image expected(width, height);
    // With a minLeft of -1 the pen starts at 4, and a glyph reaching one pixel left of it begins
    // at column 3, which is x.
    int pen = x - minLeft;
    for (const char* p = kSample; *p; ++p) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned col = 0; col < bitmap.width; ++col) {
                // bitmap_top counts upwards from the baseline while image rows count down: with
                // baseline 15 and a top of 9 the first row is 6.
                const int px = pen + face->glyph->bitmap_left + static_cast<int>(col);
                const int py = baseline - face->glyph->bitmap_top + static_cast<int>(row);
                // Has to come before the write below, which indexes the image without a check of
                // its own.
                ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height);
                std::uint8_t& d = expected.Pixels[static_cast<std::size_t>(py) * width + px];
                // pitch is the distance in bytes between rows and may differ from the width. It is
                // signed, so the index is computed in int. The maximum keeps a neighbour's ink
                // where boxes overlap.
                d = std::max(d, bitmap.buffer[static_cast<int>(row) * bitmap.pitch + static_cast<int>(col)]);
            }
        }
        // Advances are in 64ths too: 448 moves the pen 7 pixels.
        pen += static_cast<int>((face->glyph->advance.x + 63) / 64);
    }
    long long end = 0;
    const Image got = DrawC(dejavu12_8, kSample, width, height, x, baseline, &end);
    // The pen began minLeft to the right of x, and adding minLeft takes that shift out again.
    EXPECT_EQ(end, pen + minLeft);
    EXPECT_TRUE(got.Pixels == expected.Pixels);
}

// UTF-8 text reaches the glyphs through the charset's table: Cyrillic from
// CP1251 draws as its code page bytes do, Latin-1 needs no table.
TEST(CFont, Utf8TextThroughTheCharset) {
    ASSERT_NE(dejavu12_cp1251.unicode, nullptr);
    EXPECT_EQ(dejavu12_8.unicode, nullptr);
    EXPECT_EQ(bmf_cfont_code_of(&dejavu12_cp1251, 0x0416), 0xC6);  // Zhe
    EXPECT_EQ(bmf_cfont_code_of(&dejavu12_cp1251, 'A'), 'A');
    EXPECT_EQ(bmf_cfont_code_of(&dejavu12_cp1251, 0xC6), -1);  // AE is not in CP1251
    // With no table a character's number is its code, so the number refused by the CP1251 font
    // just above is found here.
    EXPECT_EQ(bmf_cfont_code_of(&dejavu12_8, 0xC6), 0xC6);

    const int width = 200, height = 40;
    struct Case {
        const bmf_cfont* Font;
        const char* Utf8;
        const char* Codes;
    };
    // Each case spells one text twice, in UTF-8 and in the font's own codes. The first holds a
    // newline, so both drawing calls must also agree about line breaks.
    const Case cases[] = {
        {&dejavu12_cp1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!\n\xD0\xAF",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\n\xDF"},
        {&dejavu48_8, "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        Image fromUtf8(width * 3, height * 3), fromCodes(width * 3, height * 3);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_GRAY8, fromUtf8.Pixels.data(), width * 3, height * 3,
                        static_cast<std::size_t>(width) * 3);
        const long long utf8End =
            bmf_cfont_draw_utf8(c.Font, &target, c.Utf8, std::char_traits<char>::length(c.Utf8), 2, 50);
        // Only the buffer changes. The width, height and stride set above stay right because both
        // images have the same size.
        target.pixels = fromCodes.Pixels.data();
        const long long codesEnd =
            bmf_cfont_draw(c.Font, &target, Codes(c.Codes), std::char_traits<char>::length(c.Codes), 2, 50);
        EXPECT_EQ(utf8End, codesEnd);
        EXPECT_GT(Inked(fromUtf8), 40u);
        EXPECT_TRUE(fromUtf8.Pixels == fromCodes.Pixels);

        bmf_cextent extent;
        bmf_cfont_measure(c.Font, c.Utf8, std::char_traits<char>::length(c.Utf8), 1, &extent);
        EXPECT_EQ(extent.missing, 0u);
        // Drawing began at x = 2, so that is taken off before comparing with the measured advance.
        EXPECT_EQ(extent.advance, codesEnd - 2);
    }
    // Characters outside the charset are skipped and counted.
    bmf_cextent extent;
    // The length is in bytes: 1 + 2 + 3 + 1 = 7 for four characters, of which the two in the
    // middle are missing.
    bmf_cfont_measure(&dejavu12_8, "a\xC3\xBC\xE2\x82\xAC" "b", 7, 1, &extent);
    EXPECT_EQ(extent.missing, 2u);
    EXPECT_EQ(extent.lines, 1);
}

// The writer's own refusals: names that are no C identifier, and depths.
TEST(CFontWriter, ChecksTheNameAndTheDepth) {
    struct Case {
        std::string Name;
        bool Good;
    };
    // The lengths 31 and 32 sit on either side of the limit. Keywords are refused, and so are
    // names C reserves, with an underscore before a capital or another underscore; an underscore
    // before a small letter passes.
    const Case cases[] = {
        {"font", true}, {"_font12", true}, {"DejaVu_Sans_12", true}, {std::string(31, 'a'), true},
        {"", false}, {"12font", false}, {"font-12", false}, {"font 12", false}, {"f\xC3\xBC", false},
        {"int", false}, {"static", false}, {"_Bool", false}, {"__font", false}, {"_Font", false},
        {"_", false}, {std::string(32, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // CIdentifierProblem returns a complaint or nothing, so a good name is one without a
        // value.
        EXPECT_EQ(!CIdentifierProblem(c.Name).has_value(), c.Good);
    }
    BmfImage image;
    std::uint32_t characters[kBmfCodeCount];
    // Maps each code to the character of the same number.
    for (int i = 0; i < kBmfCodeCount; ++i) characters[i] = static_cast<std::uint32_t>(i);
    CFontOptions options;
    options.Name = "font";
    CFontFiles files;
    options.Bpp = 3;
    EXPECT_TRUE(MakeCFont(image, characters, CFontLineMetrics(), options, files).has_value());
    // Now the depth is valid and the other arguments are unchanged, so the refusal must be about
    // the image, which the search for its wording confirms.
    options.Bpp = 8;
    // An empty image: nothing to write, said so.
    const std::optional<std::string> empty = MakeCFont(image, characters, CFontLineMetrics(), options, files);
    ASSERT_TRUE(empty.has_value());
    EXPECT_NE(empty->find("no code"), std::string::npos);
}

}  // namespace
