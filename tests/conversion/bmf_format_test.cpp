// The format's arithmetic: signed 32-bit, truncating division, low 8 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>

#include "bmf_format.h"

namespace {

TEST(BmfFormat, RoundUp64TruncatesTowardZero) {
    // 63 is added before the division, so 65 gives 128 / 64 = 2, while -65 gives -2 / 64 = 0 and
    // -128 gives -65 / 64 = -1. At the top the sum wraps: INT32_MAX + 63 becomes -2147483586,
    // which divides to -33554431.
    struct Case { std::int32_t In, Out; } cases[] = {
        {0, 0}, {1, 1}, {63, 1}, {64, 1}, {65, 2}, {-1, 0}, {-64, 0}, {-65, 0}, {-128, -1}, {-129, -1},
        {INT32_MAX - 63, 33554431}, {INT32_MAX, -33554431}, {INT32_MIN, -33554431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(BmfRoundUp64(c.In), c.Out);
    }
}

TEST(BmfFormat, HeaderMetricsFromFaceRecord) {
    BmfHeader header;
    // The descender is negated before it is rounded: 960 gives 1023 / 64 = 15, 800 gives 863 / 64
    // = 13, and -200 gives (200 + 63) / 64 = 4.
    SetBmfHeaderMetrics(header, 960, 800, -200);
    std::uint8_t bytes[kBmfHeaderSize];
    EncodeBmfHeader(header, bytes);
    const std::uint8_t expected[] = {'F', 'O', 'N', 'T', 0, 15, 13, 4};
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), expected));
    // Values beyond a byte keep their low 8 bits; a positive descender goes negative.
    SetBmfHeaderMetrics(header, 2048 * 9, 2048 * 9 - 1, 64);
    EXPECT_EQ(header.LineHeight, 288 & 0xFF);
    EXPECT_EQ(header.Ascent, 288 & 0xFF);
    EXPECT_EQ(header.Descent, 0);  // (63 - 64) / 64 truncates to 0
    SetBmfHeaderMetrics(header, 0, 0, 200);
    EXPECT_EQ(header.Descent, 254);  // (63 - 200) / 64 = -2
}

TEST(BmfFormat, RecordInEightBitArithmetic) {
    // Left has MinLeft subtracted and Top is Ascent minus the glyph's top; Right and Bottom then
    // add the bitmap's size, all modulo 256. With ascent 13 and top 19, Top is -6, kept as 250,
    // and 250 + 20 rows gives Bottom 14.
    struct Case {
        const char* Name;
        std::int32_t Advance, Left, Top;
        std::uint32_t Width, Rows;
        std::int32_t MinLeft;
        std::uint8_t Ascent;
        BmfGlyphMetrics Out;
    } cases[] = {
        {"plain", 640, 1, 9, 6, 9, 0, 13, {65, 10, 1, 4, 7, 13}},
        {"shifted by MinLeft", 640, 1, 9, 6, 9, -2, 13, {65, 10, 3, 4, 9, 13}},
        {"above the ascent wraps", 64, 0, 19, 4, 20, 0, 13, {65, 1, 0, 250, 4, 14}},
        {"empty bitmap", 192, 0, 0, 0, 0, -3, 13, {65, 3, 3, 13, 3, 13}},
        {"wide cell wraps right", 64 * 300, 100, 0, 200, 1, 0, 0, {65, 300 & 0xFF, 100, 0, 44, 1}},
        {"negative advance", -128, 0, 0, 0, 0, 0, 0, {65, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const BmfGlyphMetrics m = MakeBmfGlyphMetrics(65, c.Advance, c.Left, c.Top, c.Width, c.Rows, c.MinLeft, c.Ascent);
        // Both sides go through the encoder, so what is compared is the bytes as stored.
        std::uint8_t got[kBmfGlyphMetricsSize], want[kBmfGlyphMetricsSize];
        EncodeBmfGlyphMetrics(m, got);
        EncodeBmfGlyphMetrics(c.Out, want);
        for (std::size_t i = 0; i < kBmfGlyphMetricsSize; ++i) {
            EXPECT_EQ(got[i], want[i]) << "byte " << i;
        }
    }
}

}  // namespace
