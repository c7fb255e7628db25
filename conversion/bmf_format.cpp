/*
 * Reduces font measurements to the one-byte fields of a BMF file and lays them out in file order.
 * Header metrics come first, since glyph records measure their tops from the header's Ascent byte.
 * Values beyond a byte wrap modulo 256 without any report.
 */
#include "bmf_format.h"

std::int32_t BmfRoundUp64(std::int32_t x) {
    // Wraps like the 32-bit machine arithmetic the format is defined by, without
    // signed overflow on values near the limit.
    const std::int32_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + 63u);
    // 65 gives 128 / 64 = 2, but -65 gives -2 / 64 = 0.
    return sum / 64;
}

void SetBmfHeaderMetrics(BmfHeader& header, std::int32_t height, std::int32_t ascender, std::int32_t descender) {
    header.LineHeight = BmfLowByte(BmfRoundUp64(height));
    header.Ascent = BmfLowByte(BmfRoundUp64(ascender));
    // Negated as unsigned because the lowest int32 has no positive counterpart; -200 becomes 200,
    // stored as 4.
    header.Descent = BmfLowByte(BmfRoundUp64(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(descender))));
}

BmfGlyphMetrics MakeBmfGlyphMetrics(int code, std::int32_t advanceX, std::int32_t bitmapLeft, std::int32_t bitmapTop,
                                    std::uint32_t width, std::uint32_t rows, std::int32_t minLeft,
                                    std::uint8_t ascentByte) {
    BmfGlyphMetrics metrics;
    metrics.Code = BmfLowByte(code);
    metrics.Advance = BmfLowByte(BmfRoundUp64(advanceX));
    // With minLeft -3, a bitmapLeft of -2 gives 254 - 253 = 1.
    metrics.Left = static_cast<std::uint8_t>(BmfLowByte(bitmapLeft) - BmfLowByte(minLeft));
    // A bitmap rising above the ascent wraps: 12 - 14 is stored as 254.
    metrics.Top = static_cast<std::uint8_t>(ascentByte - BmfLowByte(bitmapTop));
    // Exclusive edge, one past the last column.
    metrics.Right = static_cast<std::uint8_t>(metrics.Left + (width & 0xFFu));
    metrics.Bottom = static_cast<std::uint8_t>(metrics.Top + (rows & 0xFFu));
    return metrics;
}

void EncodeBmfHeader(const BmfHeader& header, std::uint8_t (&bytes)[kBmfHeaderSize]) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(header.Magic[i]);
    }
    bytes[4] = header.GlyphCount;
    bytes[5] = header.LineHeight;
    bytes[6] = header.Ascent;
    bytes[7] = header.Descent;
}

// The array reference makes a buffer of another size a compile error.
void EncodeBmfGlyphMetrics(const BmfGlyphMetrics& metrics, std::uint8_t (&bytes)[kBmfGlyphMetricsSize]) {
    bytes[0] = metrics.Code;
    bytes[1] = metrics.Advance;
    bytes[2] = metrics.Left;
    bytes[3] = metrics.Top;
    bytes[4] = metrics.Right;
    bytes[5] = metrics.Bottom;
}
