#include "bmf_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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
const char kPitchDiffers[] = "UHOH: bitmap width != pitch. Unhandled code case";
const char kCannotOpen[] = "Error trying to write to output file :(";
const char kWriteFailed[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it was left as it was :(";
const char kWriteFailedInPlace[] =
    "Error writing to output file - it could not be written completely (is the disk full?), so it is incomplete :(";
const char kDone[] = "Done converting font.";

void LogGlyphMessage(IConversionLog& log, const char* format, int code) {
    char text[160];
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

// Copies the rendered bitmap row by row into packed 8-bit coverage, whatever
// its pitch and depth; width and rows are what the record says.
void StoreCoverage(const FT_Bitmap& bitmap, unsigned width, unsigned rows, GlyphBitmap& out) {
    out.Width = static_cast<std::uint8_t>(width);
    out.Rows = static_cast<std::uint8_t>(rows);
    const std::uint32_t size = static_cast<std::uint32_t>(width) * rows;
    if (size == 0) {
        out.Release();
        return;
    }
    // An array at least this large from the conversion before is taken again:
    // fresh memory costs the system a cleared page per 4 KB, more than the copy.
    if (out.Pixels == nullptr || out.Size < size) {
        out.Release();
        out.Pixels.reset(new std::uint8_t[size]);  // every byte is written below
    }
    out.Size = size;
    if (bitmap.buffer == nullptr) {
        std::memset(out.Pixels.get(), 0, size);
        return;
    }
    // A negative pitch means the rows flow upward: the top row is the last in memory.
    const long step = bitmap.pitch;
    const unsigned char* row = bitmap.buffer;
    if (step < 0) {
        row += -step * static_cast<long>(rows - 1);
    }
    std::uint8_t* target = out.Pixels.get();
    for (unsigned y = 0; y < rows; ++y, row += step, target += width) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(target, row, width);
            continue;
        }
        for (unsigned x = 0; x < width; ++x) {
            target[x] = CoverageAt(bitmap, row, x);
        }
    }
}

}  // namespace

namespace {

// What the records need of a glyph's slot besides its bitmap, kept from the
// one rendering so that the records can be made once MinLeft is known.
struct GlyphPlacement {
    std::int32_t AdvanceX = 0;
    std::int32_t BitmapLeft = 0;
    std::int32_t BitmapTop = 0;
    bool PitchDiffers = false;
};

FT_Int32 LoadFlags(BmfHinting hinting) {
    switch (hinting) {
    case BmfHinting::Light: return FT_LOAD_TARGET_LIGHT;
    case BmfHinting::None: return FT_LOAD_NO_HINTING;
    default: return FT_LOAD_DEFAULT;
    }
}

}  // namespace

bool RenderBmfImage(FontState& font, int height, int dpi, BmfImage& image, IConversionLog& log) {
    return RenderBmfImage(font, height, dpi, BmfRenderOptions(), image, log);
}

bool RenderBmfImage(FontState& font, int height, int dpi, const BmfRenderOptions& options, BmfImage& image,
                    IConversionLog& log) {
    image.GlyphCount = image.RequestedCount = image.MappedCount = 0;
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

    // The bitmaps keep their arrays for the codes that render again; the
    // others are emptied once the pass is done.
    image.Header = BmfHeader();
    for (int code = 0; code < kBmfCodeCount; ++code) {
        image.Available[code] = false;
        image.Metrics[code] = BmfGlyphMetrics();
    }
    // The header metrics come from the face record, never from a glyph, so they
    // are the same whether or not any code renders.
    SetBmfHeaderMetrics(image.Header, face->height, face->ascender, face->descender);

    const FT_Int32 loadFlags = LoadFlags(options.Hinting);
    const FT_Render_Mode renderMode = options.Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    GlyphPlacement placement[kBmfCodeCount];
    int count = 0;
    std::int32_t minLeft = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const std::uint32_t character = options.Characters[code];
        if (character == kBmfNoCharacter) {
            continue;
        }
        ++image.RequestedCount;
        const FT_UInt index = FT_Get_Char_Index(face, character);
        if (index == 0) {
            continue;
        }
        ++image.MappedCount;
        if (FT_Load_Glyph(face, index, loadFlags) != 0) {
            LogGlyphMessage(log, kLoadFailed, code);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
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
        // One-bit rows are what a monochrome rendering asks for, not a surprise.
        const bool expectedMono = options.Mono && bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        place.PitchDiffers = !expectedMono && static_cast<long>(bitmap.width) != static_cast<long>(bitmap.pitch);
        StoreCoverage(bitmap, bitmap.width, bitmap.rows, image.Bitmaps[code]);
        ++count;
        if (place.BitmapLeft < minLeft) {
            minLeft = place.BitmapLeft;
        }
    }
    // The one-byte count would read 0 for 256; code 0 (NUL) is the least missed.
    if (count > kBmfMaxGlyphCount) {
        log.AppendText(kAllCodes, false, false);
        image.Available[0] = false;
        --count;
        minLeft = 0;
        for (int code = 1; code < kBmfCodeCount; ++code) {
            if (placement[code].BitmapLeft < minLeft) {
                minLeft = placement[code].BitmapLeft;
            }
        }
    }

    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (!image.Available[code]) {
            image.Bitmaps[code].Release();
            image.Bitmaps[code].Width = image.Bitmaps[code].Rows = 0;
            continue;
        }
        const GlyphPlacement& place = placement[code];
        const GlyphBitmap& bitmap = image.Bitmaps[code];
        image.Metrics[code] = MakeBmfGlyphMetrics(code, place.AdvanceX, place.BitmapLeft, place.BitmapTop,
                                                  bitmap.Width, bitmap.Rows, minLeft, image.Header.Ascent);
        if (place.PitchDiffers) {
            log.AppendText(kPitchDiffers, false, false);
        }
    }
    image.Header.GlyphCount = BmfLowByte(count);
    image.GlyphCount = count;
    return true;
}

std::size_t BmfImageFileSize(const BmfImage& image) {
    std::size_t size = kBmfHeaderSize;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (image.Available[code]) {
            size += kBmfGlyphMetricsSize + 2 + image.Bitmaps[code].Size;
        }
    }
    return size;
}

std::vector<std::uint8_t> EncodeBmfImage(const BmfImage& image) {
    std::vector<std::uint8_t> bytes(BmfImageFileSize(image));
    std::uint8_t* at = bytes.data();
    std::uint8_t header[kBmfHeaderSize];
    EncodeBmfHeader(image.Header, header);
    at = std::copy(header, header + kBmfHeaderSize, at);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (image.Available[code]) {
            std::uint8_t record[kBmfGlyphMetricsSize];
            EncodeBmfGlyphMetrics(image.Metrics[code], record);
            at = std::copy(record, record + kBmfGlyphMetricsSize, at);
        }
    }
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (!image.Available[code]) {
            continue;
        }
        const GlyphBitmap& bitmap = image.Bitmaps[code];
        *at++ = bitmap.Width;
        *at++ = bitmap.Rows;
        at = std::copy(bitmap.Pixels.get(), bitmap.Pixels.get() + bitmap.Size, at);
    }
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
    const std::vector<std::uint8_t> bytes = EncodeBmfImage(image);
    switch (WriteOutputFile(outputPath, bytes.data(), bytes.size(), openStream, systemError)) {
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
    if (outputPath != nullptr) {
        result.Written = SaveBmfImage(image, outputPath, log);
    }
    return result;
}

bool ConvertFontToBmf(FontState& font, int height, int dpi, const char* outputPath, IConversionLog& log) {
    BmfConversionRequest request;
    request.Height = height;
    request.Dpi = dpi;
    // Large (256 bitmaps and their tables), and only for this one call.
    std::unique_ptr<BmfImage> image(new BmfImage());
    return ConvertFontToBmf(font, request, outputPath, *image, log).Written;
}
