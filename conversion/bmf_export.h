#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bmf_format.h"
#include "conversion_log.h"
#include "font_face.h"

// One rendered code's bitmap in the shape of its glyph block: Width x Rows
// coverage bytes, 0 uncovered to 255 fully covered, rows top down, packed.
struct GlyphBitmap {
    std::uint8_t Width = 0;
    std::uint8_t Rows = 0;
    std::unique_ptr<std::uint8_t[]> Pixels;
    std::uint32_t Size = 0;

    void Release() {
        Pixels.reset();
        Size = 0;
    }
};

// Everything a BMF file holds, in memory, before it is written.
struct BmfImage {
    BmfHeader Header;
    bool Available[kBmfCodeCount] = {};
    BmfGlyphMetrics Metrics[kBmfCodeCount] = {};
    GlyphBitmap Bitmaps[kBmfCodeCount];
};

// Renders the open face at height (1/64 point) and dpi into image, logging
// each problem. False when there is nothing to write (no face, no size).
bool RenderBmfImage(FontState& font, int height, int dpi, BmfImage& image, IConversionLog& log);

// Writes the whole file to an open stream; false on the first failed write.
bool WriteBmfImage(std::FILE* file, const BmfImage& image);

// Opens the stream for a file about to be written ("wb"; on Windows others may
// read it but not write it while it is open).
using BmfStreamOpener = std::FILE* (*)(const char* path);
std::FILE* OpenBmfOutputStream(const char* path);

// Writes image to a temporary file beside outputPath and then puts it in the
// place of outputPath, so that an earlier file there is only ever replaced by
// a complete one. Logs the outcome; true when the file is complete.
bool SaveBmfImage(const BmfImage& image, const char* outputPath, IConversionLog& log,
                  BmfStreamOpener openStream = OpenBmfOutputStream);

// The whole conversion: render, then save; every outcome goes to the log.
// True when the output file is complete.
bool ConvertFontToBmf(FontState& font, int height, int dpi, const char* outputPath, IConversionLog& log);
