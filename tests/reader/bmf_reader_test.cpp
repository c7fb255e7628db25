// The reader on files made by hand: what it refuses and where, how it reads
// wrapped bytes, and what it draws.
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmf_reader.h"
#include "reader_test_support.h"

namespace {

using quillor_test::BmfBuilder;
using Bytes = std::vector<std::uint8_t>;

// Three glyphs: a space, a 3x3 'A' reaching one row below the baseline and a
// 2x2 'B' floating above it. Ascent 4; blocks start at byte 26.
BmfBuilder SmallFont() {
    // The arguments of Add are code, advance, left, rise, width, rows and pixels. The header takes
    // 8 bytes and the records 6 each, at 8, 14 and 20. A block is two size bytes and its pixels:
    // the space's at 26, A's at 28 with pixels from 30, B's at 39 with pixels from 41, and the
    // file ends at 45. The offsets in the tests below rest on this layout.
    BmfBuilder font(4);
    font.Add(' ', 2, 0, 0, 0, 0, {});
    font.Add('A', 4, 1, 2, 3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90});
    font.Add('B', 3, 0, 4, 2, 2, {255, 128, 0, 255});
    return font;
}

// Glyphs in Font point into the parsed bytes, so a test that reads pixels keeps its Bytes in a
// variable; the tests that parse a temporary read only metrics or the error.
struct Parsed {
    bmf_result Result;
    bmf_error Error;
    bmf_font Font;
};

Parsed Parse(const Bytes& bytes) {
    Parsed p;
    p.Result = bmf_parse(&p.Font, bytes.data(), bytes.size(), &p.Error);
    return p;
}

// Works on a copy, as Set does, so good stays whole and the two can be nested, as in Cut(Set(good,
// 4, 7), 26).
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// at() throws for a position past the end, so a wrong offset in a case cannot write outside the
// file.
Bytes Set(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Offset is where the reader must report the problem, which is often the start of the damaged
// record or block and not the byte that was changed. GlyphCode is -1 where no glyph is named.
struct CorruptCase {
    const char* Name;
    Bytes File;
    bmf_result Code;
    std::size_t Offset;
    int GlyphCode;
};

// Where several rules are broken, the order of the checks decides. With a count of 4 the space's
// block at 26 is read as a fourth record, whose code 0 cannot follow 'B'; with 200 the same error
// comes before any complaint about length. With a count of 2, B's record at 20 is taken for the
// space's block, and its width reads as 66 instead of 0.
TEST(BmfParse, CorruptFilesAreRefusedAtTheirFirstProblem) {
    const Bytes good = SmallFont().Bytes();
    ASSERT_EQ(good.size(), 45u);
    Bytes swapped = good;
    // Exchanges the second and third records, bytes 14 to 19 with 20 to 25. 'B' now precedes 'A',
    // and the order breaks at 20.
    std::swap_ranges(swapped.begin() + 14, swapped.begin() + 20, swapped.begin() + 20);
    Bytes headerWithJunk = Cut(good, 8);
    headerWithJunk[4] = 0;
    headerWithJunk.insert(headerWithJunk.end(), {1, 2, 3});
    // A count of 0 means 256 glyphs only if the file can hold them: 8 header bytes, 256 records of
    // 6 and 256 block sizes of 2 make 2056. One byte less and the font is empty, so everything
    // from byte 8 is trailing.
    Bytes countZeroShortOf256(8 + 256 * 8, 0);
    std::copy(good.begin(), good.begin() + 4, countZeroShortOf256.begin());
    countZeroShortOf256.pop_back();
    // At the full 2056 bytes the count does mean 256, and the second record, at 14, is refused for
    // repeating code 0.
    Bytes zeroCodes256(8 + 256 * 8, 0);
    std::copy(good.begin(), good.begin() + 4, zeroCodes256.begin());
    Bytes trailing = good;
    trailing.push_back(0);

    const CorruptCase cases[] = {
        {"empty", {}, BMF_ERR_SHORT_HEADER, 0, -1},
        {"header cut after the count", Cut(good, 5), BMF_ERR_SHORT_HEADER, 5, -1},
        {"wrong magic", Set(good, 3, 'S'), BMF_ERR_MAGIC, 0, -1},
        {"wrong magic in a short file", {'F', 'O', 'X'}, BMF_ERR_MAGIC, 0, -1},
        {"cut inside the second record", Cut(good, 19), BMF_ERR_RECORDS_TRUNCATED, 14, -1},
        {"cut after the second record", Cut(good, 20), BMF_ERR_RECORDS_TRUNCATED, 20, -1},
        {"count one too high", Set(good, 4, 4), BMF_ERR_CODE_ORDER, 26, 0},
        {"count far too high", Set(good, 4, 200), BMF_ERR_CODE_ORDER, 26, 0},
        {"count too high, records in order", Cut(Set(good, 4, 7), 26), BMF_ERR_RECORDS_TRUNCATED, 26, -1},
        {"count one too low", Set(good, 4, 2), BMF_ERR_WIDTH_MISMATCH, 20, ' '},
        {"unsorted codes", swapped, BMF_ERR_CODE_ORDER, 20, 'A'},
        {"code twice", Set(good, 20, 'A'), BMF_ERR_CODE_ORDER, 20, 'A'},
        {"block width differs", Set(good, 28, 4), BMF_ERR_WIDTH_MISMATCH, 28, 'A'},
        {"block rows differ", Set(good, 29, 2), BMF_ERR_ROWS_MISMATCH, 29, 'A'},
        {"record right differs", Set(good, 18, 5), BMF_ERR_WIDTH_MISMATCH, 28, 'A'},
        {"record bottom differs", Set(good, 19, 6), BMF_ERR_ROWS_MISMATCH, 29, 'A'},
        {"cut inside the first block's sizes", Cut(good, 27), BMF_ERR_BLOCK_TRUNCATED, 26, ' '},
        {"cut inside a block's pixels", Cut(good, 38), BMF_ERR_BLOCK_TRUNCATED, 28, 'A'},
        {"cut inside the last block's sizes", Cut(good, 40), BMF_ERR_BLOCK_TRUNCATED, 39, 'B'},
        {"cut inside the last block's pixels", Cut(good, 44), BMF_ERR_BLOCK_TRUNCATED, 39, 'B'},
        {"a byte after the last block", trailing, BMF_ERR_TRAILING_BYTES, 45, -1},
        {"empty font with bytes after the header", headerWithJunk, BMF_ERR_TRAILING_BYTES, 8, -1},
        {"count 0, a byte short of 256 glyphs", countZeroShortOf256, BMF_ERR_TRAILING_BYTES, 8, -1},
        {"count 0 read as 256, codes all 0", zeroCodes256, BMF_ERR_CODE_ORDER, 14, 0},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Parsed p = Parse(c.File);
        EXPECT_EQ(p.Result, c.Code);
        EXPECT_EQ(p.Error.code, c.Code);
        EXPECT_EQ(p.Error.offset, c.Offset);
        EXPECT_EQ(p.Error.glyph_code, c.GlyphCode);
        EXPECT_STREQ(p.Error.text, bmf_result_text(c.Code));
        // A refused file must leave an empty font and not a half-filled one, so that a lookup in
        // it finds nothing.
        EXPECT_EQ(p.Font.glyph_count, 0);
        EXPECT_EQ(bmf_find(&p.Font, 'A'), nullptr);
    }
}

TEST(BmfParse, EveryShorterPrefixIsRefusedWithinIt) {
    const Bytes good = SmallFont().Bytes();
    // Runs over the sizes 0 to 44. The reported offset may equal the size, as when a record is
    // missing right at the cut, but may not lie beyond it.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        const Parsed p = Parse(Cut(good, size));
        EXPECT_NE(p.Result, BMF_OK);
        EXPECT_LE(p.Error.offset, size);
    }
}

TEST(BmfParse, ErrorTextNamesProblemGlyphAndOffset) {
    const Parsed p = Parse(Cut(SmallFont().Bytes(), 38));
    char text[BMF_ERROR_TEXT_SIZE];
    EXPECT_STREQ(bmf_format_error(&p.Error, text, sizeof text),
                 "glyph block runs past the end of the file (glyph 65) at byte 28");
    // With a count of 0 and only 45 bytes, too few for 256 glyphs, the font counts as empty and
    // the surplus starts at 8.
    const Parsed trailing = Parse(Set(SmallFont().Bytes(), 4, 0));
    EXPECT_STREQ(bmf_format_error(&trailing.Error, text, sizeof text), "bytes after the end of the font data at byte 8");
    // Twelve bytes hold the 11 characters of "glyph block" and the terminator. The fill of 'x'
    // would show in the comparison if the terminator were not written.
    char small[12];
    std::memset(small, 'x', sizeof small);
    EXPECT_STREQ(bmf_format_error(&p.Error, small, sizeof small), "glyph block");
}

TEST(BmfParse, NullArgumentsAreRefused) {
    bmf_font font;
    bmf_error error;
    EXPECT_EQ(bmf_parse(&font, nullptr, 8, &error), BMF_ERR_ARGUMENT);
    EXPECT_EQ(bmf_parse(nullptr, "FONT", 4, &error), BMF_ERR_ARGUMENT);
    EXPECT_EQ(bmf_parse(&font, "FONT", 4, nullptr), BMF_ERR_ARGUMENT);
    // Null data is accepted when the size is 0: it is then an empty file, refused for its short
    // header and not for its argument.
    EXPECT_EQ(bmf_parse(&font, nullptr, 0, &error), BMF_ERR_SHORT_HEADER);
}

TEST(BmfParse, ReadsHeaderRecordsAndBlocks) {
    const Bytes bytes = SmallFont().Bytes();
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    EXPECT_EQ(p.Font.glyph_count, 3);
    EXPECT_EQ(p.Font.count_byte, 3);
    EXPECT_EQ(p.Font.ascent, 4);
    const bmf_glyph* a = bmf_find(&p.Font, 'A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, &p.Font.glyphs[1]);
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(a->rows, 3);
    EXPECT_EQ(a->left, 1);
    // The stored top counts down from the ascent, while rise counts up from the baseline: 4 - 2 =
    // 2, so the two agree here only by the choice of numbers.
    EXPECT_EQ(a->top, 2);
    EXPECT_EQ(a->rise, 2);
    EXPECT_EQ(a->advance, 4);
    EXPECT_EQ(a->pixels, bytes.data() + 30);
    // The space is found but has no pixels, which differs from the null glyph returned for a code
    // the font lacks or one outside 0 to 255.
    EXPECT_EQ(bmf_find(&p.Font, ' ')->pixels, nullptr);
    EXPECT_EQ(bmf_find(&p.Font, 'C'), nullptr);
    EXPECT_EQ(bmf_find(&p.Font, -1), nullptr);
    EXPECT_EQ(bmf_find(&p.Font, 256), nullptr);
    // The highest top is B's, 4 above the baseline; the lowest ink A's last row, 1 below.
    EXPECT_EQ(p.Font.baseline, 4);
    EXPECT_EQ(p.Font.line_advance, 5);
}

TEST(BmfParse, HeaderOnlyFileIsAnEmptyFont) {
    const Parsed p = Parse({'F', 'O', 'N', 'T', 0, 15, 13, 4});
    ASSERT_EQ(p.Result, BMF_OK);
    EXPECT_EQ(p.Font.glyph_count, 0);
    EXPECT_EQ(p.Font.line_height, 15);
    EXPECT_EQ(p.Font.ascent, 13);
    EXPECT_EQ(p.Font.descent, 4);
    // Without ink there is no band of rows to measure, so these are 0 and do not fall back on the
    // header's 15 and 13.
    EXPECT_EQ(p.Font.baseline, 0);
    EXPECT_EQ(p.Font.line_advance, 0);
}

TEST(BmfParse, CountZeroWithEveryCodeIs256Glyphs) {
    BmfBuilder font(10);
    for (int code = 0; code < 256; ++code) {
        // The one pixel equals the glyph's code, so reading 255 under code 255 shows that the
        // blocks before it were stepped over correctly.
        font.Add(code, 5, 0, 1, 1, 1, {static_cast<std::uint8_t>(code)});
    }
    const Bytes bytes = font.Bytes();
    // 256 does not fit the count byte and is stored as 0. The file's 8 + 256 * 9 = 2312 bytes are
    // enough for 256 glyphs, which sets it apart from an empty font.
    ASSERT_EQ(bytes[4], 0);
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    EXPECT_EQ(p.Font.glyph_count, 256);
    EXPECT_EQ(p.Font.count_byte, 0);
    EXPECT_EQ(bmf_find(&p.Font, 255)->pixels[0], 255);
    EXPECT_EQ(bmf_find(&p.Font, 0)->pixels[0], 0);
}

// A font at about 200 pixels per em: ink from a descender 45 rows below the
// baseline to an accent 190 rows above it, far above Ascent (30), so that
// most Tops wrap; punctuation inside the band.
TEST(BmfParse, WrappedTopsAreReadAsOneBandAroundTheBaseline) {
    struct Ink {
        int Rise, Rows;
    };
    // With an ascent of 30, a rise of 190 gives the top 30 - 190 = -160, stored as 96, and a rise
    // of 106 gives -76, stored as 180. The first glyph reaches down to 106 - 152 + 1 = -45, so the
    // ink spans 236 rows and fits into one band of 256.
    const Ink glyphs[] = {{106, 152}, {146, 146}, {190, 190}, {30, 30}, {-20, 15}, {0, 10}, {-2, 5}, {110, 25}};
    BmfBuilder font(30);
    int code = 'a';
    for (const Ink& g : glyphs) {
        font.Add(code++, 120, 3, g.Rise, 1, g.Rows, {});
    }
    font.Add(code, 44, 0, 0, 200, 0, {});  // an advance of 300, wrapped; no ink
    const Parsed p = Parse(font.Bytes());
    ASSERT_EQ(p.Result, BMF_OK);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(glyphs[i].Rise);
        EXPECT_EQ(p.Font.glyphs[i].rise, glyphs[i].Rise);
        EXPECT_EQ(p.Font.glyphs[i].advance, 120);
    }
    EXPECT_EQ(p.Font.lowest_row, -45);
    EXPECT_EQ(p.Font.baseline, 190);
    EXPECT_EQ(p.Font.line_advance, 190 + 45 + 1);
    // The stored 44 must come back as 44 + 256 for this glyph of width 200, while the 120 of the
    // glyphs one pixel wide stays as it is.
    EXPECT_EQ(p.Font.glyphs[8].advance, 300);
}

TEST(BmfMeasure, SumsAdvancesAndBoundsTheInk) {
    const Bytes bytes = SmallFont().Bytes();
    const Parsed p = Parse(bytes);
    bmf_extent e;
    const std::string text = "A BC";
    bmf_measure(&p.Font, reinterpret_cast<const unsigned char*>(text.data()), text.size(), &e);
    // A gives 4, the space 2 and B 3; the absent C moves the pen by nothing and is only counted in
    // missing.
    EXPECT_EQ(e.advance, 9);
    EXPECT_EQ(e.ink_left, 1);
    // The right edge is exclusive: B starts at 4 + 2 = 6 and is 2 wide. Rows count downwards from
    // the baseline, so B's rise of 4 becomes -4, and A's last row, 0, gives the exclusive bottom
    // 1.
    EXPECT_EQ(e.ink_right, 8);
    EXPECT_EQ(e.ink_top, -4);
    EXPECT_EQ(e.ink_bottom, 1);
    EXPECT_EQ(e.missing, 1u);
    bmf_measure(&p.Font, reinterpret_cast<const unsigned char*>("  "), 2, &e);
    EXPECT_EQ(e.advance, 4);
    EXPECT_EQ(e.ink_left, 0);
    EXPECT_EQ(e.ink_right, 0);
}

// A line feed starts a new line line_advance rows down; the widest line and
// the line count come back; a null extent or font is no fault.
TEST(BmfMeasure, KnowsLinesAndTakesNulls) {
    const Bytes bytes = SmallFont().Bytes();
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    bmf_extent e;
    const std::string text = "AB\nA";
    bmf_measure(&p.Font, reinterpret_cast<const unsigned char*>(text.data()), text.size(), &e);
    EXPECT_EQ(e.lines, 2);
    // width is the widest line, 4 + 3 for "AB", whereas advance is where the pen stands on the
    // last line, after a single A.
    EXPECT_EQ(e.width, 7);
    EXPECT_EQ(e.advance, 4);
    EXPECT_EQ(e.missing, 0u);
    EXPECT_EQ(e.ink_top, -4);
    // The second A lies 5 rows further down, so the bottom is 1 + 5 = 6, while the top still comes
    // from B on the first line.
    EXPECT_EQ(e.ink_bottom, 1 + p.Font.line_advance);
    bmf_measure(&p.Font, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr);
    bmf_measure(nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(), &e);
    // e still held 4 and 2 from the call before, so this shows that a null font resets the extent;
    // even empty text counts as one line.
    EXPECT_EQ(e.advance, 0);
    EXPECT_EQ(e.lines, 1);
}

// Pens at the ends of long long draw nothing and do not overflow (the
// sanitizer build would stop on it).
TEST(BmfDraw, GlyphAtTheEndsOfLongLongDrawsNothing) {
    const Bytes bytes = SmallFont().Bytes();
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    const bmf_glyph* a = bmf_find(&p.Font, 'A');
    ASSERT_NE(a, nullptr);
    // A's left of 1 would overflow when added to LLONG_MAX, and its right edge, 1 + 3 further on,
    // when added to LLONG_MAX - 1.
    for (long long x : {LLONG_MAX, LLONG_MAX - 1, LLONG_MIN, LLONG_MIN + 1}) {
        SCOPED_TRACE(x);
        // At baseline 3 the rows of A are 1 to 3, inside the image, so x alone keeps the glyph
        // out. A single pixel drawn would change one of the 7s.
        std::vector<std::uint8_t> image(8 * 5, 7);
        bmf_draw_glyph(a, image.data(), 8, 5, 8, x, 3, 255, BMF_BLEND_ALPHA);
        EXPECT_EQ(image, Bytes(8 * 5, 7));
    }
}

struct DrawCase {
    const char* Name;
    int X, Baseline;
    std::uint8_t Background, Ink;
    bmf_blend Blend;
    std::vector<std::uint8_t> Expected;  // 8 x 5
};

// "A B" into an 8 x 5 image whose rows are 10 bytes apart: the 2 bytes past
// each row's end, and the rows around it, must keep their sentinel.
TEST(BmfDraw, DrawsClippedIntoTheImageOnly) {
    const Bytes bytes = SmallFont().Bytes();
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    // The pen stands at X for A and at X + 6 for B. In the first case A covers columns 1 to 3, and
    // B's rows are -1 and 0, so only its lower row shows. By alpha, coverage 20 of black over 200
    // gives 200 * 235 / 255 = 184.3, rounded to 184, and 50 gives 160.8, rounded to 161. Half ink
    // scales coverage first: 40 * 128 / 255 is about 20.
    const DrawCase cases[] = {
        {"coverage by maximum, B's top row above the image", 0, 3, 0, 255, BMF_BLEND_MAX,
         {0, 0, 0, 0, 0, 0, 0, 255,
          0, 10, 20, 30, 0, 0, 0, 0,
          0, 40, 50, 60, 0, 0, 0, 0,
          0, 70, 80, 90, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0}},
        {"maximum keeps the brighter background", 0, 3, 50, 255, BMF_BLEND_MAX,
         {50, 50, 50, 50, 50, 50, 50, 255,
          50, 50, 50, 50, 50, 50, 50, 50,
          50, 50, 50, 60, 50, 50, 50, 50,
          50, 70, 80, 90, 50, 50, 50, 50,
          50, 50, 50, 50, 50, 50, 50, 50}},
        {"black ink by alpha over gray, A's left column left of the image", -2, 4, 200, 0, BMF_BLEND_ALPHA,
         {200, 200, 200, 200, 0, 100, 200, 200,
          200, 200, 200, 200, 200, 0, 200, 200,
          184, 176, 200, 200, 200, 200, 200, 200,
          161, 153, 200, 200, 200, 200, 200, 200,
          137, 129, 200, 200, 200, 200, 200, 200}},
        {"half ink by maximum, A cut at the right edge", 6, 4, 0, 128, BMF_BLEND_MAX,
         {0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 5,
          0, 0, 0, 0, 0, 0, 0, 20,
          0, 0, 0, 0, 0, 0, 0, 35}},
        {"far outside", INT_MIN, INT_MAX, 7, 255, BMF_BLEND_ALPHA, std::vector<std::uint8_t>(40, 7)},
        {"far below", 0, INT_MIN, 7, 255, BMF_BLEND_ALPHA, std::vector<std::uint8_t>(40, 7)},
        {"far right", INT_MAX, 3, 7, 255, BMF_BLEND_ALPHA, std::vector<std::uint8_t>(40, 7)},
    };
    const std::string text = "A B";
    // Once through bmf_draw, once through a gray target of bmf_draw_to.
    for (int through_target = 0; through_target < 2; ++through_target)
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(through_target ? "bmf_draw_to" : "bmf_draw");
        const int stride = 10;
        // Seven rows of 10 bytes: the 5 of the image and one sentinel row on each side. A write
        // outside the image but near it changes a sentinel instead of going unseen.
        std::vector<std::uint8_t> buffer(stride * 7, 0xEE);
        std::uint8_t* image = buffer.data() + stride;  // one sentinel row above
        for (int y = 0; y < 5; ++y) {
            std::fill_n(image + y * stride, 8, c.Background);
        }
        const unsigned char* codes = reinterpret_cast<const unsigned char*>(text.data());
        long long end;
        if (through_target) {
            bmf_target target;
            bmf_target_init(&target, BMF_TARGET_GRAY8, image, 8, 5, stride);
            target.color = c.Ink;
            target.blend = c.Blend;
            end = bmf_draw_to(&p.Font, &target, codes, text.size(), c.X, c.Baseline);
        } else {
            end = bmf_draw(&p.Font, codes, text.size(), image, 8, 5, stride, c.X, c.Baseline, c.Ink, c.Blend);
        }
        // The pen moves by 4 + 2 + 3 however much was clipped. The sum is made in long long
        // because INT_MAX + 9 does not fit an int.
        EXPECT_EQ(end, static_cast<long long>(c.X) + 9);
        std::vector<std::uint8_t> got;
        for (int y = 0; y < 5; ++y) {
            got.insert(got.end(), image + y * stride, image + y * stride + 8);
            EXPECT_EQ(image[y * stride + 8], 0xEE);
            EXPECT_EQ(image[y * stride + 9], 0xEE);
        }
        EXPECT_EQ(got, c.Expected);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + stride), Bytes(stride, 0xEE));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.end() - stride, buffer.end()), Bytes(stride, 0xEE));
    }
}

// The annotated dump in docs/bmf-format.md is a real file: it must read as
// the page says it does.
TEST(BmfFormatPage, HexDumpReadsAsAnnotated) {
    std::ifstream page(QUILLOR_FORMAT_PAGE);
    ASSERT_TRUE(page.good()) << QUILLOR_FORMAT_PAGE;
    Bytes bytes;
    std::string line;
    while (std::getline(page, line)) {
        // xxd lines: "00000010: 0209 050d ...  ....j..." - the hex ends at the two spaces.
        if (line.size() < 10 || line[8] != ':' || line.find_first_not_of("0123456789abcdef") != 8) {
            continue;
        }
        // If no two spaces follow, find returns npos and substr takes the rest of the line.
        const std::string hex = line.substr(10, line.find("  ", 10) - 10);
        std::string digits;
        for (char c : hex) {
            if (c != ' ') {
                digits += c;
            }
        }
        // Groups of four digits were joined above, so each step takes one byte; a last digit
        // without a partner would be left out.
        for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        }
    }
    ASSERT_EQ(bytes.size(), 59u);
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.Result, BMF_OK);
    EXPECT_EQ(p.Font.glyph_count, 3);
    EXPECT_EQ(p.Font.line_height, 15);
    EXPECT_EQ(p.Font.ascent, 13);
    EXPECT_EQ(p.Font.descent, 4);
    const bmf_glyph* h = bmf_find(&p.Font, 'H');
    const bmf_glyph* j = bmf_find(&p.Font, 'j');
    ASSERT_TRUE(h && j && bmf_find(&p.Font, ' '));
    // Width and rows are checked as one number, 34 for 3 by 4. H's 12 pixels run from 30 to 41,
    // j's sizes follow at 42, and its 3 by 5 pixels run from 44 to the end at 59.
    EXPECT_EQ(h->width * 10 + h->rows, 34);
    EXPECT_EQ(h->rise, 4);
    EXPECT_EQ(j->width * 10 + j->rows, 35);
    EXPECT_EQ(j->left, 0);
    EXPECT_EQ(h->pixels - bytes.data(), 30);
    EXPECT_EQ(j->pixels - bytes.data(), 44);
    EXPECT_EQ(p.Font.baseline, 4);
    EXPECT_EQ(p.Font.lowest_row, 0);
    EXPECT_EQ(p.Font.line_advance, 5);
}

}  // namespace
