#include "bmf_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include FT_OUTLINE_H

#include "bmf_layout.h"
#include "output_file.h"

namespace {

const char kNoFont[] = "Error writing font - no font loaded";
const char kCannotSetSize[] = "Error writing font - cannot set size. Try picking a truetype or scalable font? :(";
const char kLoadFailed[] = "Error loading glyph #%d ('%c')! Marking character as unavailable";
const char kRenderFailed[] = "Error rendering glyph #%d ('%c')! Marking character as unavailable";
const char kTooLarge[] =
    "Error rendering glyph #%d ('%c')! Its bitmap is larger than 255 pixels. Marking character as unavailable";
const char kUnknownPixels[] =
    "Error rendering glyph #%d ('%c')! Its bitmap format is not supported. Marking character as unavailable";
const char kAllCodes[] =
    "All 256 characters are available, but a BMF file can hold only 255 - leaving out character #0";
const char kMisplaced[] =
    "Error rendering glyph #%d ('%c')! It reaches too far above or below the other glyphs for a BMF file to place it "
    "where the font does. Marking character as unavailable";
const char kNoUnicodeCharmap[] = "Error writing font - the font has no Unicode character map :(";
const char kNoOwnCharmap[] = "Error writing font - the font has no character map of its own besides Unicode :(";
const char kNothingMapped[] =
    "Error writing font - none of the codes has a glyph in the font's character map, so no file was written :(";
const char kNothingConverted[] =
    "Error writing font - none of the font's glyphs could be converted, so no file was written :(";
const char kCannotOpen[] = "Error trying to write to output file :(";
const char kWriteFailed[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it was left as it was :(";
const char kWriteFailedInPlace[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it is incomplete :(";
const char kDone[] = "Done converting font.";

void LogGlyphMessage(IConversionLog& log, const char* format, int code) {
    char text[256];
    const int length = std::snprintf(text, sizeof text, format, code, code);
    // The code goes in as a raw byte, which may be 0: keep the formatted length.
    if (length > 0) {
        const std::size_t size = static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length)
                                                                                   : sizeof text - 1;
        log.AppendText(std::string(text, size), false, false);
    }
}

// Bytes that one row of a bitmap takes in its own pixel mode; 0 for modes
// that are not coverage (colour, sub-pixel) and cannot go into the file.
unsigned RowBytes(const FT_Bitmap& bitmap) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return (bitmap.width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2: return (bitmap.width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4: return (bitmap.width + 1) / 2;
    case FT_PIXEL_MODE_GRAY: return bitmap.width;
    default: return 0;
    }
}

bool IsCoverageBitmap(const FT_Bitmap& bitmap) {
    if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr) {
        return true;
    }
    const unsigned rowBytes = RowBytes(bitmap);
    const unsigned pitch = bitmap.pitch < 0 ? 0u - static_cast<unsigned>(bitmap.pitch) : static_cast<unsigned>(bitmap.pitch);
    return rowBytes != 0 && pitch >= rowBytes;
}

std::uint8_t CoverageAt(const FT_Bitmap& bitmap, const unsigned char* row, unsigned x) {
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO: return ((row[x / 8] >> (7 - x % 8)) & 1u) ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2: return static_cast<std::uint8_t>(((row[x / 4] >> (6 - 2 * (x % 4))) & 3u) * 85);
    case FT_PIXEL_MODE_GRAY4: return static_cast<std::uint8_t>(((row[x / 2] >> (4 - 4 * (x % 2))) & 15u) * 17);
    default: return row[x];
    }
}

// Appends the rendered bitmap's block to blocks: its width and rows bytes,
// then its pixels as packed 8-bit coverage, row by row, whatever the bitmap's
// pitch and depth. Width and rows are at most 255 (checked before).
void AppendBlock(const FT_Bitmap& bitmap, std::vector<std::uint8_t>& blocks) {
    const unsigned width = bitmap.width;
    const unsigned rows = bitmap.rows;
    blocks.push_back(static_cast<std::uint8_t>(width));
    blocks.push_back(static_cast<std::uint8_t>(rows));
    if (width == 0 || rows == 0) {
        return;
    }
    if (bitmap.buffer == nullptr) {
        blocks.insert(blocks.end(), static_cast<std::size_t>(width) * rows, std::uint8_t{0});
        return;
    }
    const long step = bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && step == static_cast<long>(width)) {
        // Already packed, as FreeType renders outlines: one copy.
        blocks.insert(blocks.end(), bitmap.buffer, bitmap.buffer + static_cast<std::size_t>(width) * rows);
        return;
    }
    // A negative pitch means the rows flow upward: the top row is the last in memory.
    const unsigned char* row = bitmap.buffer;
    if (step < 0) {
        row += -step * static_cast<long>(rows - 1);
    }
    std::uint8_t coverage[kBmfMaxBitmapSide];
    for (unsigned y = 0; y < rows; ++y, row += step) {
        for (unsigned x = 0; x < width; ++x) {
            coverage[x] = CoverageAt(bitmap, row, x);
        }
        blocks.insert(blocks.end(), coverage, coverage + width);
    }
}

std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "Wrote PATH: N glyphs, B bytes; U codes unavailable."
std::string WrittenSummary(const char* path, const BmfConversionResult& result) {
    return std::string("Wrote ") + path + ": " + Counted(static_cast<std::uint64_t>(result.GlyphCount), "glyph", "glyphs") +
           ", " + Counted(result.FileSize, "byte", "bytes") + "; " +
           Counted(static_cast<std::uint64_t>(result.UnavailableCount), "code", "codes") + " unavailable.";
}

}  // namespace

namespace {

bool HasUnicodeCharmap(FT_Face face) {
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) {
            return true;
        }
    }
    return false;
}

// The font's own charmap: its (3,0) symbol cmap where it has one, else its
// first charmap that is not Unicode; null when it has none.
FT_CharMap OwnCharmap(FT_Face face) {
    FT_CharMap own = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap charmap = face->charmaps[i];
        if (charmap->encoding == FT_ENCODING_MS_SYMBOL) {
            return charmap;
        }
        if (own == nullptr && charmap->encoding != FT_ENCODING_UNICODE) {
            own = charmap;
        }
    }
    return own;
}

}  // namespace

bool SelectBmfCharmap(FT_Face face, BmfCharmap choice, BmfCodeLookup& characters, IConversionLog& log) {
    const bool hasUnicode = HasUnicodeCharmap(face);
    if (choice == BmfCharmap::Automatic) {
        choice = hasUnicode ? BmfCharmap::Unicode : BmfCharmap::Font;
    }
    characters = BmfCodeLookup();
    if (choice == BmfCharmap::Unicode) {
        if (!hasUnicode) {
            log.AppendText(kNoUnicodeCharmap, false, false);
            return false;
        }
        if (face->charmap == nullptr || face->charmap->encoding != FT_ENCODING_UNICODE) {
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        }
        return true;
    }
    FT_CharMap own = OwnCharmap(face);
    if (own == nullptr) {
        // No charmap at all maps nothing, which the caller reports; only
        // Unicode ones is a request that cannot be met.
        if (hasUnicode) {
            log.AppendText(kNoOwnCharmap, false, false);
            return false;
        }
        characters.FontCodes = true;
        return true;
    }
    if (face->charmap != own) {
        FT_Set_Charmap(face, own);
    }
    characters.FontCodes = true;
    characters.Symbol = own->encoding == FT_ENCODING_MS_SYMBOL;
    return true;
}

namespace {

// What the records need of a glyph's slot besides its bitmap, kept from the
// one rendering so that the records can be made once MinLeft is known.
struct GlyphPlacement {
    std::int32_t AdvanceX = 0;
    std::int32_t BitmapLeft = 0;
    std::int32_t BitmapTop = 0;
    std::int32_t Width = 0;
    std::int32_t Rows = 0;

    bool HasInk() const { return Width > 0 && Rows > 0; }
    // The lowest ink row's height above the baseline row.
    std::int32_t Low() const { return BitmapTop - Rows + 1; }
};

FT_Int32 LoadFlags(BmfHinting hinting) {
    switch (hinting) {
    case BmfHinting::Light: return FT_LOAD_TARGET_LIGHT;
    case BmfHinting::None: return FT_LOAD_NO_HINTING;
    default: return FT_LOAD_DEFAULT;
    }
}

// True when the loaded outline is certain to render wider or taller than a
// block can say. The rendered box is the outline's box on the pixel grid, at
// least its size less a pixel in either rendering mode. Such outlines can
// take FreeType a second each to render (or to find them too large for its
// rasterizer), all for a bitmap that would be refused.
bool OutlineSurelyTooLarge(FT_GlyphSlot slot) {
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const long long width = (static_cast<long long>(box.xMax) - box.xMin) / 64;
    const long long rows = (static_cast<long long>(box.yMax) - box.yMin) / 64;
    return width - 1 > kBmfMaxBitmapSide || rows - 1 > kBmfMaxBitmapSide;
}

// MinLeft: the smaller of 0 and the smallest bitmap_left of the available codes.
std::int32_t MinLeft(const GlyphPlacement (&placement)[kBmfCodeCount], const bool (&available)[kBmfCodeCount]) {
    std::int32_t minLeft = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (available[code] && placement[code].BitmapLeft < minLeft) {
            minLeft = placement[code].BitmapLeft;
        }
    }
    return minLeft;
}

// The range of rows [low, low + rows - 1], low from -128 to 127 (where a
// reader puts a band's lowest row), that holds the ink of the most glyphs, a
// printable ASCII one counting as eight others (text is mostly made of them:
// a few accented capitals go before g, j, p, q and y); ties go to the lowest
// such range.
std::int32_t BestRowRange(const GlyphPlacement (&placement)[kBmfCodeCount], const bool (&kept)[kBmfCodeCount],
                          std::int32_t rows) {
    // A glyph lies inside for every low from BitmapTop - rows + 1 to Low():
    // add its weight over that run of lows, then sum up.
    int change[256 + 1] = {};
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const GlyphPlacement& place = placement[code];
        if (!kept[code] || !place.HasInk()) {
            continue;
        }
        const std::int32_t first = std::max<std::int32_t>(place.BitmapTop - rows + 1, -128);
        const std::int32_t last = std::min<std::int32_t>(place.Low(), 127);
        if (first <= last) {
            const int weight = code >= 32 && code <= 126 ? 8 : 1;
            change[first + 128] += weight;
            change[last + 128 + 1] -= weight;
        }
    }
    int bestScore = -1, score = 0;
    std::int32_t best = 0;
    for (std::int32_t low = -128; low <= 127; ++low) {
        score += change[low + 128];
        if (score > bestScore) {
            bestScore = score;
            best = low;
        }
    }
    return best;
}

// The reader's lowest row for the ink of the kept glyphs (bmf_layout.h).
std::int32_t ReaderLowestRow(const GlyphPlacement (&placement)[kBmfCodeCount], const bool (&kept)[kBmfCodeCount]) {
    unsigned long covered[BMF_ROW_WORDS] = {};
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const GlyphPlacement& place = placement[code];
        if (kept[code] && place.HasInk()) {
            bmf_layout_cover(covered, BmfLowByte(place.Low()), place.Rows);
        }
    }
    return bmf_layout_lowest_row(covered);
}

// Whether the reader puts the glyph's ink on the rows FreeType does
// (bitmap_top): Ascent - Top gives bitmap_top back modulo 256 only.
bool ReaderPlacesRows(const GlyphPlacement& place, std::int32_t lowestRow) {
    return !place.HasInk() || bmf_layout_unwrap_row(lowestRow, BmfLowByte(place.Low())) == place.Low();
}

bool ReaderPlacesAllRows(const GlyphPlacement (&placement)[kBmfCodeCount], const bool (&kept)[kBmfCodeCount]) {
    const std::int32_t lowestRow = ReaderLowestRow(placement, kept);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (kept[code] && !ReaderPlacesRows(placement[code], lowestRow)) {
            return false;
        }
    }
    return true;
}

// Whether the reader puts the glyph's left column where FreeType does
// (bitmap_left, shifted by MinLeft as every glyph is) and moves the pen as
// far ((advance.x + 63) / 64).
bool ReaderPlacesColumns(const GlyphPlacement& place, std::int32_t minLeft) {
    if (place.HasInk() && place.BitmapLeft - minLeft > 255) {
        return false;
    }
    const std::int32_t advance = BmfRoundUp64(place.AdvanceX);
    return bmf_layout_advance(BmfLowByte(advance), BmfLowByte(place.BitmapLeft - minLeft), BmfLowByte(place.Width)) ==
           advance;
}

// Leaves out, with a message each, the glyphs that the reader would place
// other than FreeType does. Rows: the glyphs outside the rows that hold the
// most of them, in a band narrow enough for the reader to find its ends;
// columns and advances: the glyphs the reader's rule gets wrong, one by one.
// Returns how many were left out. Where the reader places every glyph right
// (every font whose glyphs span fewer than 256 rows), nothing changes.
int LeaveOutMisplacedGlyphs(const GlyphPlacement (&placement)[kBmfCodeCount], bool (&available)[kBmfCodeCount],
                            IConversionLog& log) {
    bool kept[kBmfCodeCount];
    for (int code = 0; code < kBmfCodeCount; ++code) {
        kept[code] = available[code];
    }
    for (;;) {
        if (!ReaderPlacesAllRows(placement, kept)) {
            bool narrowed[kBmfCodeCount];
            for (std::int32_t rows = 255; rows >= 1; --rows) {
                const std::int32_t low = BestRowRange(placement, kept, rows);
                for (int code = 0; code < kBmfCodeCount; ++code) {
                    const GlyphPlacement& place = placement[code];
                    narrowed[code] = kept[code] && !(place.HasInk() && (place.Low() < low || place.BitmapTop > low + rows - 1));
                }
                if (ReaderPlacesAllRows(placement, narrowed)) {
                    break;
                }
            }
            for (int code = 0; code < kBmfCodeCount; ++code) {
                kept[code] = narrowed[code];
            }
        }
        const std::int32_t minLeft = MinLeft(placement, kept);
        bool changed = false;
        for (int code = 0; code < kBmfCodeCount; ++code) {
            if (kept[code] && !ReaderPlacesColumns(placement[code], minLeft)) {
                kept[code] = false;
                changed = true;
            }
        }
        // Fewer glyphs move MinLeft and the band: look again.
        if (!changed) {
            break;
        }
    }
    int leftOut = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (available[code] && !kept[code]) {
            available[code] = false;
            LogGlyphMessage(log, kMisplaced, code);
            ++leftOut;
        }
    }
    return leftOut;
}

}  // namespace

bool RenderBmfImage(FontState& font, int height, int dpi, BmfImage& image, IConversionLog& log) {
    return RenderBmfImage(font, height, dpi, BmfRenderOptions(), image, log);
}

bool RenderBmfImage(FontState& font, int height, int dpi, const BmfRenderOptions& options, BmfImage& image,
                    IConversionLog& log) {
    // Nothing of the conversion before is left but the blocks' memory.
    image.GlyphCount = image.RequestedCount = image.MappedCount = 0;
    image.Header = BmfHeader();
    for (int code = 0; code < kBmfCodeCount; ++code) {
        image.Available[code] = false;
        image.Metrics[code] = BmfGlyphMetrics();
        image.Bitmaps[code] = GlyphBitmap();
    }
    image.Blocks.clear();
    // A face without a size object or glyph slot (as FreeType gives for a
    // negative face index) cannot be rendered either.
    if (!font.LibraryReady || !font.FaceReady || font.Face == nullptr || font.Face->size == nullptr ||
        font.Face->glyph == nullptr) {
        log.AppendText(kNoFont, false, false);
        return false;
    }
    FT_Face face = font.Face;
    if (FT_Set_Char_Size(face, 0, height, static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi)) != 0) {
        log.AppendText(kCannotSetSize, false, false);
        return false;
    }

    // The header metrics come from the face record, never from a glyph, so they
    // are the same whether or not any code renders.
    SetBmfHeaderMetrics(image.Header, face->height, face->ascender, face->descender);

    BmfCodeLookup characters;
    if (!SelectBmfCharmap(face, options.Charmap, characters, log)) {
        return false;
    }
    // Room for the largest blocks a file can hold (16 MB, only as much of it
    // touched as the glyphs fill), so that the array never moves: a move would
    // copy every block into memory fresh from the system, and an image that
    // converts one size after another would take a larger array each time.
    image.Blocks.reserve(kBmfCodeCount * (kBmfBlockHeaderSize + kBmfMaxBitmapSide * kBmfMaxBitmapSide));

    const FT_Int32 loadFlags = LoadFlags(options.Hinting);
    const FT_Render_Mode renderMode = options.Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    GlyphPlacement placement[kBmfCodeCount];
    std::size_t blockStart[kBmfCodeCount];  // where each rendered code's block begins in image.Blocks
    int count = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (options.Characters[code] == kBmfNoCharacter) {
            continue;
        }
        ++image.RequestedCount;
        const FT_UInt index = FT_Get_Char_Index(face, characters.Of(code, options.Characters[code]));
        if (index == 0) {
            continue;
        }
        ++image.MappedCount;
        if (FT_Load_Glyph(face, index, loadFlags) != 0) {
            LogGlyphMessage(log, kLoadFailed, code);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        // Known from the outline alone: rendering it would only give a
        // bitmap that is then refused.
        if (OutlineSurelyTooLarge(slot)) {
            LogGlyphMessage(log, kTooLarge, code);
            continue;
        }
        if (FT_Render_Glyph(slot, renderMode) != 0) {
            LogGlyphMessage(log, kRenderFailed, code);
            continue;
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        // A block says its size in one byte each way; a larger one would
        // misplace every block after it.
        if (bitmap.width > kBmfMaxBitmapSide || bitmap.rows > kBmfMaxBitmapSide) {
            LogGlyphMessage(log, kTooLarge, code);
            continue;
        }
        if (!IsCoverageBitmap(bitmap)) {
            LogGlyphMessage(log, kUnknownPixels, code);
            continue;
        }
        image.Available[code] = true;
        GlyphPlacement& place = placement[code];
        place.AdvanceX = static_cast<std::int32_t>(slot->advance.x);
        place.BitmapLeft = slot->bitmap_left;
        place.BitmapTop = slot->bitmap_top;
        place.Width = static_cast<std::int32_t>(bitmap.width);
        place.Rows = static_cast<std::int32_t>(bitmap.rows);
        // Every pixel mode that gets here (1, 2, 4 and 8 bits, any pitch) is
        // turned into packed coverage bytes.
        blockStart[code] = image.Blocks.size();
        AppendBlock(bitmap, image.Blocks);
        ++count;
    }
    // The one-byte count would read 0 for 256; code 0 (NUL) is the least missed.
    if (count > kBmfMaxGlyphCount) {
        log.AppendText(kAllCodes, false, false);
        image.Available[0] = false;
        --count;
    }
    count -= LeaveOutMisplacedGlyphs(placement, image.Available, log);
    std::int32_t minLeft = MinLeft(placement, image.Available);

    // The blocks of codes left out after rendering are taken out, those after
    // them moved up, so that the blocks are the file's; each bitmap points at
    // its pixels (moving down and shrinking never moves the array).
    std::size_t end = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (!image.Available[code]) {
            continue;
        }
        const GlyphPlacement& place = placement[code];
        const std::uint32_t size = static_cast<std::uint32_t>(place.Width) * static_cast<std::uint32_t>(place.Rows);
        const std::size_t length = kBmfBlockHeaderSize + size;
        if (blockStart[code] != end) {
            std::memmove(image.Blocks.data() + end, image.Blocks.data() + blockStart[code], length);
        }
        GlyphBitmap& bitmap = image.Bitmaps[code];
        bitmap.Width = static_cast<std::uint8_t>(place.Width);
        bitmap.Rows = static_cast<std::uint8_t>(place.Rows);
        bitmap.Size = size;
        if (size > 0) {
            bitmap.Pixels = image.Blocks.data() + end + kBmfBlockHeaderSize;
        }
        end += length;
        image.Metrics[code] = MakeBmfGlyphMetrics(code, place.AdvanceX, place.BitmapLeft, place.BitmapTop,
                                                  bitmap.Width, bitmap.Rows, minLeft, image.Header.Ascent);
    }
    image.Blocks.resize(end);
    image.Header.GlyphCount = BmfLowByte(count);
    image.GlyphCount = count;
    return true;
}

namespace {

// The header and the available codes' records, which the blocks follow;
// returns their length.
constexpr std::size_t kBmfMaxHeadSize = kBmfHeaderSize + kBmfGlyphMetricsSize * kBmfCodeCount;
std::size_t EncodeBmfHead(const BmfImage& image, std::uint8_t (&head)[kBmfMaxHeadSize]) {
    std::uint8_t header[kBmfHeaderSize];
    EncodeBmfHeader(image.Header, header);
    std::uint8_t* at = std::copy(header, header + kBmfHeaderSize, head);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (image.Available[code]) {
            std::uint8_t record[kBmfGlyphMetricsSize];
            EncodeBmfGlyphMetrics(image.Metrics[code], record);
            at = std::copy(record, record + kBmfGlyphMetricsSize, at);
        }
    }
    return static_cast<std::size_t>(at - head);
}

}  // namespace

std::size_t BmfImageFileSize(const BmfImage& image) {
    std::size_t size = kBmfHeaderSize + image.Blocks.size();
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (image.Available[code]) {
            size += kBmfGlyphMetricsSize;
        }
    }
    return size;
}

std::vector<std::uint8_t> EncodeBmfImage(const BmfImage& image) {
    std::uint8_t head[kBmfMaxHeadSize];
    const std::size_t headSize = EncodeBmfHead(image, head);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(headSize + image.Blocks.size());
    bytes.insert(bytes.end(), head, head + headSize);
    bytes.insert(bytes.end(), image.Blocks.begin(), image.Blocks.end());
    return bytes;
}

bool WriteBmfImage(std::FILE* file, const BmfImage& image) {
    const std::vector<std::uint8_t> bytes = EncodeBmfImage(image);
    // Buffered bytes that cannot be written show up only at the flush.
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
           !std::ferror(file);
}

std::FILE* OpenBmfOutputStream(const char* path) {
    return OpenOutputStream(path);
}

bool SaveBmfImage(const BmfImage& image, const char* outputPath, IConversionLog& log, BmfStreamOpener openStream,
                  int* systemError) {
    // The header and records, then the blocks straight from the image: the
    // file is the same as EncodeBmfImage's, without a copy of every pixel first.
    std::uint8_t head[kBmfMaxHeadSize];
    const OutputPiece pieces[] = {{head, EncodeBmfHead(image, head)}, {image.Blocks.data(), image.Blocks.size()}};
    switch (WriteOutputFile(outputPath, pieces, 2, openStream, systemError)) {
    case OutputFileResult::Written:
        log.AppendText(kDone, false, false);
        return true;
    case OutputFileResult::CannotOpen:
        log.AppendText(kCannotOpen, false, false);
        return false;
    case OutputFileResult::NotWrittenKept:
        log.AppendText(kWriteFailed, false, false);
        return false;
    case OutputFileResult::NotWrittenInPlace:
        log.AppendText(kWriteFailedInPlace, false, false);
        return false;
    }
    return false;
}

BmfConversionResult ConvertFontToBmf(FontState& font, const BmfConversionRequest& request, const char* outputPath,
                                     BmfImage& image, IConversionLog& log) {
    BmfConversionResult result;
    result.Rendered = RenderBmfImage(font, request.Height, request.Dpi, request.Options, image, log);
    if (!result.Rendered) {
        return result;
    }
    result.GlyphCount = image.GlyphCount;
    result.UnavailableCount = image.RequestedCount - image.GlyphCount;
    result.FileSize = BmfImageFileSize(image);
    if (outputPath == nullptr) {
        return result;
    }
    SaveConvertedBmf(image, outputPath, result, log);
    return result;
}

bool ReportEmptyBmfImage(const BmfImage& image, IConversionLog& log) {
    if (image.GlyphCount != 0) {
        return false;
    }
    log.AppendText(image.MappedCount == 0 ? kNothingMapped : kNothingConverted, false, false);
    return true;
}

bool SaveConvertedBmf(const BmfImage& image, const char* outputPath, BmfConversionResult& result, IConversionLog& log,
                      BmfStreamOpener openStream, int* systemError) {
    // An empty font is no conversion: an earlier file stays as it was.
    if (ReportEmptyBmfImage(image, log)) {
        result.Written = false;
        return false;
    }
    result.Written = SaveBmfImage(image, outputPath, log, openStream, systemError);
    if (result.Written) {
        log.AppendText(WrittenSummary(outputPath, result), false, false);
    }
    return result.Written;
}

bool ConvertFontToBmf(FontState& font, int height, int dpi, const char* outputPath, IConversionLog& log) {
    BmfConversionRequest request;
    request.Height = height;
    request.Dpi = dpi;
    // Large (256 bitmaps and their tables), and only for this one call.
    std::unique_ptr<BmfImage> image(new BmfImage());
    return ConvertFontToBmf(font, request, outputPath, *image, log).Written;
}
