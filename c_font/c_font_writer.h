#pragma once
// A rendered font as C99 source for firmware: const data that the reader's
// bmf_cfont.h draws in place, with packed pixels of 1, 2, 4 or 8 bits.

#include <cstdint>
#include <optional>
#include <string>

#include "bmf_export.h"

// FreeType's size metrics of the rendered size, in whole pixels.
struct CFontLineMetrics {
    int Ascender = 0;    // rows above the baseline row
    int Descender = 0;   // rows from the baseline row down, 0 or more
    int LineHeight = 0;  // baseline to baseline
};

struct CFontOptions {
    std::string Name;         // the C identifier of the font object
    int Bpp = 8;              // 1, 2, 4 or 8
    std::string Description;  // one line for the files' opening comment
};

struct CFontFiles {
    std::string Source;  // the .c file
    std::string Header;  // the .h file
    std::size_t DataBytes = 0;  // bitmaps, offsets, records, ranges and charset table
};

// Why name cannot be the font's identifier: not a C identifier, a keyword,
// reserved, or longer than the 31 characters C99 keeps apart for external names.
std::optional<std::string> CIdentifierProblem(const std::string& name);

// FreeType's size metrics (26.6 pixels) as whole pixels, rounded outwards.
CFontLineMetrics CFontLineMetricsOf(long ascender, long descender, long height);

// The two files for image; characters are the charset's character of each
// code (for the code -> Unicode table). A problem (no glyph, a glyph the
// records cannot hold) instead of files.
std::optional<std::string> MakeCFont(const BmfImage& image, const std::uint32_t (&characters)[kBmfCodeCount],
                                     const CFontLineMetrics& metrics, const CFontOptions& options, CFontFiles& files);
