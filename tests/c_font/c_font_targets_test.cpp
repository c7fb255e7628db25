// The drawing targets on a font made by hand: each format's bytes, with
// sentinels around the image, the clip, far pens, and UTF-8 decoding.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "bmf_cfont.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 'A': 3 x 2 pixels at 2 bits, values 0 1 2 / 3 3 0, that is coverage
// 0 85 170 / 255 255 0; left 1, rise 2, advance 4. 'B': blank, advance 2.
const unsigned char kBitmaps[] = {0x1B, 0xC0};  // 00 01 10 11 | 11 00 (then padding)
// Byte offsets into kBitmaps, one for each glyph. The rows of 'A' are packed without padding
// between them, so its 12 bits fill 2 bytes; 'B' has no pixels, and its offset is simply the end
// of the data.
const unsigned short kOffsets[] = {0, 2};
const bmf_cglyph kGlyphs[] = {{3, 2, 1, 2, 4}, {0, 0, 0, 0, 2}};
// One run of two codes from 'A', so 'A' and 'B' are in the font and any other letter, such as the
// 'Z' used below, is missing.
const bmf_crange kRanges[] = {{'A', 2}};
// The closing 3, 1 and 5 matter to the tests: a newline lowers the baseline by 5, and two lines
// measure 5 + 3 + 1 high.
const bmf_cfont kFont = {kBitmaps, kOffsets, nullptr, kGlyphs, kRanges, nullptr, 2, 1, 2, 3, 1, 5};

// width x height pixels of bytesPerPixel, a sentinel row above and below and
// sentinel bytes after each row.
struct Canvas {
    // The 4 extra bytes in each row make the stride differ from the row length, so a target that
    // ignores its stride writes over sentinels. A 5-byte row gives a stride of 9, and 3 rows give
    // a buffer of 45 bytes.
    Canvas(int width, int height, int rowBytes, std::uint8_t background)
        : Width(width), Height(height), Stride(static_cast<std::size_t>(rowBytes) + 4),
          Buffer((static_cast<std::size_t>(height) + 2) * Stride, 0xEE), RowBytes(rowBytes) {
        for (int y = 0; y < height; ++y) std::memset(Row(y), background, static_cast<std::size_t>(rowBytes));
    }
    // Skips the sentinel row on top, so Row(0) is the image start handed to bmf_target_init. For a
    // stride of 9 it lies at byte 9.
    std::uint8_t* Row(int y) { return Buffer.data() + (static_cast<std::size_t>(y) + 1) * Stride; }
    // Each row's bytes; checks every sentinel.
    Bytes Pixels() {
        Bytes out;
        // One loop covers both outer rows: the upper from the front of the buffer, the lower
        // backwards from its end.
        for (std::size_t i = 0; i < Stride; ++i) {
            EXPECT_EQ(Buffer[i], 0xEE) << "sentinel row above, byte " << i;
            EXPECT_EQ(Buffer[Buffer.size() - 1 - i], 0xEE) << "sentinel row below";
        }
        for (int y = 0; y < Height; ++y) {
            // Rows are joined without their sentinels, so in the result byte b of row y is at y *
            // RowBytes + b.
            out.insert(out.end(), Row(y), Row(y) + RowBytes);
            for (std::size_t i = static_cast<std::size_t>(RowBytes); i < Stride; ++i) {
                EXPECT_EQ(Row(y)[i], 0xEE) << "sentinel after row " << y;
            }
        }
        return out;
    }
    int Width, Height;
    // Must stay declared before Buffer: members are initialised in declaration order, and Buffer's
    // size is computed from it.
    std::size_t Stride;
    Bytes Buffer;
    int RowBytes;
};

// Returns the pen position after the glyph. With left 1 and rise 2 the pixels cover columns x + 1
// to x + 3 and rows baseline - 2 and baseline - 1.
long long DrawA(bmf_target& target, long long x, long long baseline) {
    const unsigned char text[] = {'A'};
    return bmf_cfont_draw(&kFont, &target, text, 1, x, baseline);
}

TEST(CFontTargets, Gray8ByMaximumAndByAlpha) {
    {
        Canvas canvas(5, 3, 5, 0);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_GRAY8, canvas.Row(0), 5, 3, canvas.Stride);
        // Pen 0 plus advance 4. The ink is left as bmf_target_init set it, and over a black
        // background the result is the coverage itself.
        EXPECT_EQ(DrawA(target, 0, 2), 4);
        EXPECT_EQ(canvas.Pixels(), (Bytes{0, 0, 85, 170, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0}));
    }
    {
        Canvas canvas(5, 3, 5, 200);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_GRAY8, canvas.Row(0), 5, 3, canvas.Stride);
        target.color = 20;
        target.blend = BMF_BLEND_ALPHA;
        DrawA(target, 0, 2);
        // (200 * (255 - a) + 20 * a) / 255, rounded: a = 85 gives 140, 170 gives 80.
        EXPECT_EQ(canvas.Pixels(), (Bytes{200, 200, 140, 80, 200, 200, 20, 20, 200, 200, 200, 200, 200, 200, 200}));
    }
}

// The gray blend without division gives what the division gives, for every
// coverage over a spread of backgrounds and inks.
TEST(CFontTargets, Gray8BlendsAsTheDivisionDoes) {
    // A bitmap 256 pixels wide whose pixel a has coverage a, so one draw tests every coverage at
    // once.
    Bytes ramp(256);
    for (int a = 0; a < 256; ++a) ramp[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a);
    const bmf_bitmap bitmap = {ramp.data(), 256, 1, 8, 0, 1};
    for (bmf_blend blend : {BMF_BLEND_MAX, BMF_BLEND_ALPHA}) {
        for (unsigned d : {0u, 1u, 77u, 128u, 254u, 255u}) {
            for (unsigned ink : {0u, 1u, 100u, 127u, 200u, 255u}) {
                Bytes row(256, static_cast<std::uint8_t>(d));
                bmf_target target;
                bmf_target_init(&target, BMF_TARGET_GRAY8, row.data(), 256, 1, 256);
                target.color = ink;
                target.blend = blend;
                // With rise 1, baseline 1 puts the bitmap's single row on row 0 of the target.
                bmf_draw_bitmap(&target, &bitmap, 0, 1);
                for (unsigned a = 0; a < 256; ++a) {
                    // Adding 127 before dividing by 255 rounds to the nearest value. For d 77, ink
                    // 200 and a 128 the sum is 35379, or 138.7: the formula gives 139 where plain
                    // division would give 138.
                    const unsigned want = blend == BMF_BLEND_ALPHA ? (d * (255 - a) + ink * a + 127) / 255
                                                                   : std::max(d, (a * ink + 127) / 255);
                    ASSERT_EQ(row[a], want) << "blend " << blend << " d " << d << " ink " << ink << " a " << a;
                }
            }
        }
    }
}

TEST(CFontTargets, Mono1SetsAndClearsBitsFromTheLeft) {
    // Column x is bit 7 - x % 8 of byte x / 8; coverage 170 and 255 count, 85 does not.
    {
        Canvas canvas(12, 2, 2, 0x00);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_MONO1, canvas.Row(0), 12, 2, canvas.Stride);
        DrawA(target, 6, 2);  // columns 7, 8, 9
        // The glyph crosses a byte boundary. Row 0 sets only column 9, which is 0x40 in the second
        // byte; row 1 sets column 7, the last bit of the first byte, and column 8, the first bit
        // of the second.
        EXPECT_EQ(canvas.Pixels(), (Bytes{0x00, 0x40, 0x01, 0x80}));
    }
    {
        Canvas canvas(12, 2, 2, 0xFF);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_MONO1, canvas.Row(0), 12, 2, canvas.Stride);
        target.color = 0;
        DrawA(target, 6, 2);
        // Color 0 clears exactly the bits the first case set, and the neighbouring bits of each
        // byte stay as they were.
        EXPECT_EQ(canvas.Pixels(), (Bytes{0xFF, 0xBF, 0xFE, 0x7F}));
    }
}

TEST(CFontTargets, Rgb565BlendsEachChannel) {
    Canvas canvas(4, 2, 8, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint16_t blue = 0x001F;
            // Pixels are copied in and out with memcpy because the byte buffer promises no
            // alignment for 16-bit access.
            std::memcpy(canvas.Row(y) + 2 * x, &blue, 2);
        }
    }
    bmf_target target;
    bmf_target_init(&target, BMF_TARGET_RGB565, canvas.Row(0), 4, 2, canvas.Stride);
    target.color = 0xF800;  // red
    DrawA(target, 0, 2);
    const Bytes pixels = canvas.Pixels();
    auto at = [&](int x, int y) {
        std::uint16_t v;
        std::memcpy(&v, pixels.data() + y * 8 + x * 2, 2);
        return v;
    };
    // Coverage 85: red 31 * 85 / 255 = 10, blue 31 * 170 / 255 = 21; 170 the other way round.
    EXPECT_EQ(at(0, 0), 0x001F);
    // Column 1 lies inside the glyph but has coverage 0, so the background must stay untouched.
    EXPECT_EQ(at(1, 0), 0x001F);
    EXPECT_EQ(at(2, 0), (10 << 11) | 21);
    EXPECT_EQ(at(3, 0), (21 << 11) | 10);
    EXPECT_EQ(at(1, 1), 0xF800);
    EXPECT_EQ(at(2, 1), 0xF800);
    EXPECT_EQ(at(3, 1), 0x001F);
}

TEST(CFontTargets, Rgba8888BlendsByCoverageTimesAlpha) {
    Canvas canvas(4, 2, 16, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t pixel[4] = {10, 20, 30, 0};
            std::memcpy(canvas.Row(y) + 4 * x, pixel, 4);
        }
    }
    bmf_target target;
    bmf_target_init(&target, BMF_TARGET_RGBA8888, canvas.Row(0), 4, 2, canvas.Stride);
    // The color is packed as 0xRRGGBBAA, while each pixel in memory is the bytes red, green, blue,
    // alpha.
    target.color = 0x00FF00FFul;  // opaque green
    DrawA(target, 0, 2);
    Bytes pixels = canvas.Pixels();
    // Column 2 of row 0. Red is 10 * 170 / 255 = 6.7, rounded to 7; green is (20 * 170 + 255 * 85)
    // / 255 = 98; blue is 30 * 170 / 255 = 20; alpha rises from 0 to 85.
    EXPECT_EQ(Bytes(pixels.begin() + 8, pixels.begin() + 12), (Bytes{7, 98, 20, 85}));    // coverage 85
    EXPECT_EQ(Bytes(pixels.begin() + 16 + 4, pixels.begin() + 16 + 8), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{10, 20, 30, 0}));

    Canvas half(4, 2, 16, 0);
    bmf_target_init(&target, BMF_TARGET_RGBA8888, half.Row(0), 4, 2, half.Stride);
    target.color = 0xFF000080ul;  // red at alpha 128: full coverage paints alpha 128
    DrawA(target, 0, 2);
    pixels = half.Pixels();
    EXPECT_EQ(Bytes(pixels.begin() + 16 + 4, pixels.begin() + 16 + 8), (Bytes{128, 0, 0, 128}));
}

TEST(CFontTargets, CallbackGetsEveryInkedPixelOnce) {
    std::vector<std::tuple<int, int, unsigned>> seen;
    bmf_target target;
    // This format needs no image memory, hence the null pointer and zero stride; the 100 x 100
    // size still bounds the drawing.
    bmf_target_init(&target, BMF_TARGET_CALLBACK, nullptr, 100, 100, 0);
    target.context = &seen;
    // Only a lambda without captures converts to a plain function pointer, so the vector is
    // reached through the context.
    target.pixel = [](void* context, int x, int y, unsigned coverage) {
        static_cast<std::vector<std::tuple<int, int, unsigned>>*>(context)->emplace_back(x, y, coverage);
    };
    DrawA(target, 10, 20);
    // Pixels arrive row by row, left to right. The two with coverage 0, at (11, 18) and (13, 19),
    // cause no call.
    const std::vector<std::tuple<int, int, unsigned>> want = {
        {12, 18, 85u}, {13, 18, 170u}, {11, 19, 255u}, {12, 19, 255u}};
    EXPECT_EQ(seen, want);
}

TEST(CFontTargets, ClipRectangleAndFarPens) {
    struct Case {
        const char* Name;
        int ClipLeft, ClipTop, ClipRight, ClipBottom;
        long long X, Baseline;
        Bytes Expected;
    };
    // Left and top are inclusive, right and bottom exclusive: a clip from 2 to 3 keeps column 2
    // alone, and one from 3 to 3 keeps nothing. An oversized clip is still held to the image,
    // which the sentinels check. The LLONG_MAX and LLONG_MIN pens catch overflow when the glyph's
    // offsets are added.
    const Case cases[] = {
        {"one column", 2, 0, 3, 3, 0, 2, {0, 0, 85, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
        {"bottom row only", 0, 1, 5, 3, 0, 2, {0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0}},
        {"clip wider than the image", -50, -50, 500, 500, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"empty clip", 3, 0, 3, 3, 0, 2, Bytes(15, 0)},
        {"far right", 0, 0, 5, 3, LLONG_MAX, 2, Bytes(15, 0)},
        {"far left", 0, 0, 5, 3, LLONG_MIN, 2, Bytes(15, 0)},
        {"far down", 0, 0, 5, 3, 0, LLONG_MAX, Bytes(15, 0)},
        {"far up", 0, 0, 5, 3, 0, LLONG_MIN, Bytes(15, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Canvas canvas(5, 3, 5, 0);
        bmf_target target;
        bmf_target_init(&target, BMF_TARGET_GRAY8, canvas.Row(0), 5, 3, canvas.Stride);
        // Set after bmf_target_init, which gives the target its initial clip.
        target.clip_left = c.ClipLeft;
        target.clip_top = c.ClipTop;
        target.clip_right = c.ClipRight;
        target.clip_bottom = c.ClipBottom;
        DrawA(target, c.X, c.Baseline);
        EXPECT_EQ(canvas.Pixels(), c.Expected);
    }
}

TEST(CFontDraw, ReturnsThePenEndAndBreaksLines) {
    Canvas canvas(20, 8, 20, 0);
    bmf_target target;
    bmf_target_init(&target, BMF_TARGET_GRAY8, canvas.Row(0), 20, 8, canvas.Stride);
    const unsigned char text[] = {'A', 'B', 'Z', 'A', '\n', 'B', 'A'};
    // The result is the pen at the end of the last line: start 1, then 'B' 2 and 'A' 4. The
    // newline returns the pen to the starting x, and the first line's end at 11 is not reported.
    EXPECT_EQ(bmf_cfont_draw(&kFont, &target, text, sizeof text, 1, 2), 1 + 2 + 4);
    const Bytes pixels = canvas.Pixels();
    // First line: 'A' at pen 1 (columns 2 to 4), 'B' blank, 'Z' missing, 'A' at pen 7.
    EXPECT_EQ(pixels[0 * 20 + 3], 85);
    EXPECT_EQ(pixels[1 * 20 + 2], 255);
    EXPECT_EQ(pixels[0 * 20 + 9], 85);
    EXPECT_EQ(pixels[1 * 20 + 8], 255);
    // Second line, baseline 2 + line height 5: 'B' at pen 1, 'A' at pen 3.
    EXPECT_EQ(pixels[5 * 20 + 5], 85);
    EXPECT_EQ(pixels[6 * 20 + 4], 255);
    EXPECT_EQ(pixels[6 * 20 + 2], 0);
    EXPECT_EQ(pixels[7 * 20 + 4], 0);
    // The pen saturates rather than overflow.
    EXPECT_EQ(bmf_cfont_draw(&kFont, &target, text, 4, LLONG_MAX - 3, 2), LLONG_MAX);

    bmf_cextent extent;
    bmf_cfont_measure(&kFont, reinterpret_cast<const char*>(text), sizeof text, 0, &extent);
    EXPECT_EQ(extent.lines, 2);
    // Width is that of the widest line, 4 + 2 + 4 with nothing for the missing 'Z'; advance is
    // that of the last line, 2 + 4.
    EXPECT_EQ(extent.width, 10);
    EXPECT_EQ(extent.advance, 6);
    EXPECT_EQ(extent.missing, 1u);
    EXPECT_EQ(extent.height, 5 + 3 + 1);
    bmf_cfont_measure(nullptr, "A", 1, 0, &extent);
    // Measuring with a null font still fills in the extent, replacing the 2 lines left from the
    // call before.
    EXPECT_EQ(extent.lines, 0);
}

TEST(CFontUtf8, DecodesAndRefusesMalformedSequences) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<unsigned long> Expected;
    };
    // Each byte of a malformed sequence yields its own U+FFFD, so a bad lead byte never swallows
    // what follows: 0xC3 before "A" still gives the "A". Some literals are split because a hex
    // escape would otherwise take in the "A" as another digit.
    const Case cases[] = {
        {"ASCII", "Az", {'A', 'z'}},
        {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", {0xFC, 0x20AC, 0x1F600}},
        {"overlong two bytes", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"stray continuation", "\x80" "A", {0xFFFD, 'A'}},
        {"cut off at the end", "A\xE2\x82", {'A', 0xFFFD, 0xFFFD}},
        {"lead byte then ASCII", "\xC3" "A", {0xFFFD, 'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<unsigned long> got;
        std::size_t at = 0;
        while (at < c.Text.size()) {
            const std::size_t before = at;
            got.push_back(bmf_utf8_next(c.Text.data(), c.Text.size(), &at));
            // The decoder moves the position itself. It must consume at least one byte, or this
            // loop would never end, and must not pass the end even when a sequence is cut off.
            ASSERT_GT(at, before);
            ASSERT_LE(at, c.Text.size());
        }
        EXPECT_EQ(got, c.Expected);
    }
}

}  // namespace
