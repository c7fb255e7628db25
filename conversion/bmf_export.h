#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bmf_format.h"
#include "conversion_limits.h"
#include "conversion_log.h"
#include "font_face.h"
#include "output_file.h"

// One rendered code's bitmap in the shape of its glyph block: Width x Rows
// coverage bytes, 0 uncovered to 255 fully covered, rows top down, packed.
// The pixels are the image's own (BmfImage::Blocks), valid until the image is
// rendered again.
struct GlyphBitmap {
    std::uint8_t Width = 0;
    std::uint8_t Rows = 0;
    const std::uint8_t* Pixels = nullptr;  // null when Size is 0
    std::uint32_t Size = 0;
};

// Everything a BMF file holds, in memory, before it is written, and what
// the rendering found on its way. Large (256 records and the pixels of every
// glyph): made once and rendered into again, it keeps its memory from one
// conversion to the next.
struct BmfImage {
    BmfHeader Header;
    bool Available[kBmfCodeCount] = {};
    BmfGlyphMetrics Metrics[kBmfCodeCount] = {};
    GlyphBitmap Bitmaps[kBmfCodeCount];
    // The file's glyph blocks, exactly as they follow the records: for each
    // available code in ascending order its Width byte, its Rows byte and its
    // pixels, to which its GlyphBitmap points.
    std::vector<std::uint8_t> Blocks;
    int GlyphCount = 0;      // codes available, 0 to 255
    int RequestedCount = 0;  // codes asked for (not left out by the options)
    int MappedCount = 0;     // codes asked for that the charmap has a glyph for

    BmfImage() = default;
    // A copy would point into the other image's blocks.
    BmfImage(const BmfImage&) = delete;
    BmfImage& operator=(const BmfImage&) = delete;
};

// No character: a code whose entry holds it is unavailable, as an unmapped one.
constexpr std::uint32_t kBmfNoCharacter = 0xFFFFFFFFu;

// FT_LOAD_DEFAULT, FT_LOAD_TARGET_LIGHT, FT_LOAD_NO_HINTING.
enum class BmfHinting { Default, Light, None };

// Which of the face's charmaps the codes are looked up in. Unicode: the
// Unicode charmap FreeType picks at open, each code's character as
// Characters says. Font: the font's own charmap where it has no Unicode one
// (its only one, or its (3,0) symbol cmap), code c being the font's code c,
// or U+F000 + c in a symbol cmap, as Windows maps them; Characters then only
// says which codes are left out. Automatic: Unicode where the face has it,
// else Font.
enum class BmfCharmap { Automatic, Unicode, Font };

// How the codes are rendered. The defaults are the dialog's: code c is the
// character c (Latin-1 through a Unicode charmap), default hinting, 256-level coverage.
struct BmfRenderOptions {
    std::uint32_t Characters[kBmfCodeCount];  // the character looked up for each code
    BmfHinting Hinting = BmfHinting::Default;
    bool Mono = false;  // FreeType's 1-bit rendering, stored as coverage 0 or 255
    BmfCharmap Charmap = BmfCharmap::Automatic;

    BmfRenderOptions() {
        for (int code = 0; code < kBmfCodeCount; ++code) {
            Characters[code] = static_cast<std::uint32_t>(code);
        }
    }
};

// How a code becomes the character looked up in the face's active charmap.
struct BmfCodeLookup {
    bool FontCodes = false;  // the font's own charmap: the code itself
    bool Symbol = false;     // a (3,0) symbol cmap: U+F000 + the code

    // unicode: the code's character in a Unicode charmap (BmfRenderOptions::Characters).
    std::uint32_t Of(int code, std::uint32_t unicode) const {
        if (!FontCodes) {
            return unicode;
        }
        return Symbol ? 0xF000u + static_cast<std::uint32_t>(code) : static_cast<std::uint32_t>(code);
    }
};

// Makes the charmap that choice names the face's active one and says how
// codes are looked up in it; a face whose Unicode charmap is active already
// is left as FreeType opened it. False, with the message logged, when the
// face has no such charmap.
bool SelectBmfCharmap(FT_Face face, BmfCharmap choice, BmfCodeLookup& lookup, IConversionLog& log);

// Renders the open face at height (1/64 point) and dpi into image, logging
// each problem. False when there is nothing to write (no face, no size).
// Each glyph is loaded and rendered once.
bool RenderBmfImage(FontState& font, int height, int dpi, const BmfRenderOptions& options, BmfImage& image,
                    IConversionLog& log);
bool RenderBmfImage(FontState& font, int height, int dpi, BmfImage& image, IConversionLog& log);

// The size in bytes of the file that image makes: header, records, blocks.
std::size_t BmfImageFileSize(const BmfImage& image);

// The whole file as it goes to disk: header, records, blocks.
std::vector<std::uint8_t> EncodeBmfImage(const BmfImage& image);

// Writes the whole file to an open stream in one write; false when it did not
// all reach the stream's file.
bool WriteBmfImage(std::FILE* file, const BmfImage& image);

// Opens the stream for a file about to be written ("wb"; on Windows others may
// read it but not write it while it is open).
using BmfStreamOpener = OutputStreamOpener;
std::FILE* OpenBmfOutputStream(const char* path);

// Writes the file straight from the image, header and records, then the
// blocks, each write checked: to a file beside outputPath that then takes its place, so that an earlier file there
// is only ever replaced by a complete one, or, where the platform cannot
// replace it, to outputPath itself (see WriteOutputFile). Logs the outcome;
// true when the file is complete.
// systemError, when given, receives the errno of the step that failed.
bool SaveBmfImage(const BmfImage& image, const char* outputPath, IConversionLog& log,
                  BmfStreamOpener openStream = OpenBmfOutputStream, int* systemError = nullptr);

// One conversion as the dialog and quillorc ask for it.
struct BmfConversionRequest {
    int Height = kDefaultHeight;  // 1/64 point
    int Dpi = kDefaultDpi;
    BmfRenderOptions Options;
};

struct BmfConversionResult {
    bool Rendered = false;        // the face was open and took the size
    bool Written = false;         // the file is complete at the path
    int GlyphCount = 0;           // glyphs in the image, and so in the file
    int UnavailableCount = 0;     // codes asked for that have no glyph in it
    std::uint64_t FileSize = 0;   // bytes of the file the image makes
};

// The whole conversion, the one entry of the dialog and quillorc alike:
// renders the open face into image, then, when outputPath is not null,
// saves it there. Every outcome goes to the log, a written file's last line
// naming it, its glyphs, its bytes and the codes unavailable.
BmfConversionResult ConvertFontToBmf(FontState& font, const BmfConversionRequest& request, const char* outputPath,
                                     BmfImage& image, IConversionLog& log);

// The saving half of ConvertFontToBmf, for a caller that renders first (with
// a null path) and decides between the two: an image without a glyph is not
// written and the log says why in one line (ReportEmptyBmfImage alone does
// that and returns true); otherwise SaveBmfImage and, for a written file, the
// line that names it. Sets result.Written.
bool ReportEmptyBmfImage(const BmfImage& image, IConversionLog& log);
bool SaveConvertedBmf(const BmfImage& image, const char* outputPath, BmfConversionResult& result, IConversionLog& log,
                      BmfStreamOpener openStream = OpenBmfOutputStream, int* systemError = nullptr);

// The same with the dialog's options, in an image of its own. True when the
// output file is complete.
bool ConvertFontToBmf(FontState& font, int height, int dpi, const char* outputPath, IConversionLog& log);
