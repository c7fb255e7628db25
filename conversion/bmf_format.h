#pragma once

#include <cstddef>
#include <cstdint>

#include "bmf_layout.h"

// The BMF file: an 8-byte header, then a 6-byte record per available code,
// then a block (width, rows, width x rows coverage bytes) per available code.
// Every field but the magic is one byte, so there is no byte order.

// The sizes are the reader's own (bmf_layout.h), under the core's names.
constexpr std::size_t kBmfHeaderSize = BMF_HEADER_SIZE;
constexpr std::size_t kBmfGlyphMetricsSize = BMF_RECORD_SIZE;
constexpr std::size_t kBmfBlockHeaderSize = BMF_BLOCK_HEADER_SIZE;
constexpr int kBmfCodeCount = BMF_CODE_COUNT;
// The one-byte count and the one-byte block dimensions cannot say more.
constexpr int kBmfMaxGlyphCount = BMF_MAX_GLYPH_COUNT;
constexpr unsigned kBmfMaxBitmapSide = BMF_MAX_BITMAP_SIDE;
constexpr std::uint64_t kBmfMaxFileSize = BMF_MAX_FILE_SIZE;

struct BmfHeader {
    char Magic[4] = {'F', 'O', 'N', 'T'};
    std::uint8_t GlyphCount = 0;
    std::uint8_t LineHeight = 0;
    std::uint8_t Ascent = 0;
    std::uint8_t Descent = 0;
};

struct BmfGlyphMetrics {
    std::uint8_t Code = 0;
    std::uint8_t Advance = 0;
    std::uint8_t Left = 0;
    std::uint8_t Top = 0;
    std::uint8_t Right = 0;
    std::uint8_t Bottom = 0;
};

// (x + 63) / 64 in signed 32-bit arithmetic, truncating toward zero: rounds a
// 26.6 value (or a font-unit value) up for x >= 0, and is no ceiling below 0.
std::int32_t BmfRoundUp64(std::int32_t x);

// The low 8 bits, two's complement: the file defines no sign.
inline std::uint8_t BmfLowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

// LineHeight, Ascent and Descent from the face record's height, ascender and descender.
void SetBmfHeaderMetrics(BmfHeader& header, std::int32_t height, std::int32_t ascender, std::int32_t descender);

// One code's record from its glyph slot values, MinLeft and the header's Ascent byte.
BmfGlyphMetrics MakeBmfGlyphMetrics(int code, std::int32_t advanceX, std::int32_t bitmapLeft, std::int32_t bitmapTop,
                                    std::uint32_t width, std::uint32_t rows, std::int32_t minLeft,
                                    std::uint8_t ascentByte);

void EncodeBmfHeader(const BmfHeader& header, std::uint8_t (&bytes)[kBmfHeaderSize]);
void EncodeBmfGlyphMetrics(const BmfGlyphMetrics& metrics, std::uint8_t (&bytes)[kBmfGlyphMetricsSize]);
