#include "bmf_export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <share.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    out.Release();
    out.Width = static_cast<std::uint8_t>(width);
    out.Rows = static_cast<std::uint8_t>(rows);
    const std::uint32_t size = static_cast<std::uint32_t>(width) * rows;
    if (size == 0) {
        return;
    }
    out.Size = size;
    if (bitmap.buffer == nullptr) {
        out.Pixels.reset(new std::uint8_t[size]());
        return;
    }
    out.Pixels.reset(new std::uint8_t[size]);  // every byte is written below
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

bool WriteBytes(std::FILE* file, const void* bytes, std::size_t size) {
    return size == 0 || std::fwrite(bytes, 1, size, file) == size;
}

#ifdef _WIN32

// An empty file of a name of its own in the folder of path, so that the
// finished file can take path's place by a rename on the same volume.
bool CreateTempBeside(const char* path, std::string& tempPath) {
    std::string folder(path);
    const std::size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos) {
        folder = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) : std::string(".");
    } else {
        folder.resize(slash + 1);
    }
    char name[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "bmf", 0, name) == 0) {
        return false;
    }
    tempPath = name;
    return true;
}

bool ReplaceWithTemp(const std::string& tempPath, const char* path) {
    return MoveFileExA(tempPath.c_str(), path, MOVEFILE_REPLACE_EXISTING) != 0;
}

#else

bool CreateTempBeside(const char* path, std::string& tempPath) {
    std::string name = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        return false;
    }
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    tempPath = name;
    return true;
}

bool ReplaceWithTemp(const std::string& tempPath, const char* path) {
    return std::rename(tempPath.c_str(), path) == 0;
}

#endif

}  // namespace

bool RenderBmfImage(FontState& font, int height, int dpi, BmfImage& image, IConversionLog& log) {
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

    image.Header = BmfHeader();
    for (int code = 0; code < kBmfCodeCount; ++code) {
        image.Available[code] = false;
        image.Metrics[code] = BmfGlyphMetrics();
        image.Bitmaps[code].Release();
        image.Bitmaps[code].Width = image.Bitmaps[code].Rows = 0;
    }
    // The header metrics come from the face record, never from a glyph, so they
    // are the same whether or not any code renders.
    SetBmfHeaderMetrics(image.Header, face->height, face->ascender, face->descender);

    std::int32_t bitmapLeft[kBmfCodeCount] = {};
    int count = 0;
    std::int32_t minLeft = 0;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0) {
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
            LogGlyphMessage(log, kLoadFailed, code);
            continue;
        }
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            LogGlyphMessage(log, kRenderFailed, code);
            continue;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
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
        bitmapLeft[code] = face->glyph->bitmap_left;
        ++count;
        if (bitmapLeft[code] < minLeft) {
            minLeft = bitmapLeft[code];
        }
    }
    // The one-byte count would read 0 for 256; code 0 (NUL) is the least missed.
    if (count > kBmfMaxGlyphCount) {
        log.AppendText(kAllCodes, false, false);
        image.Available[0] = false;
        --count;
        minLeft = 0;
        for (int code = 1; code < kBmfCodeCount; ++code) {
            if (bitmapLeft[code] < minLeft) {
                minLeft = bitmapLeft[code];
            }
        }
    }

    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (!image.Available[code]) {
            continue;
        }
        // The same glyph rendered without error a moment ago.
        FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(code)), FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Should the second rendering ever differ, record and block still agree.
        const bool usable = bitmap.width <= kBmfMaxBitmapSide && bitmap.rows <= kBmfMaxBitmapSide &&
                            IsCoverageBitmap(bitmap);
        const unsigned width = usable ? bitmap.width : 0;
        const unsigned rows = usable ? bitmap.rows : 0;
        image.Metrics[code] = MakeBmfGlyphMetrics(code, static_cast<std::int32_t>(slot->advance.x), slot->bitmap_left,
                                                  slot->bitmap_top, width, rows, minLeft, image.Header.Ascent);
        if (static_cast<long>(bitmap.width) != static_cast<long>(bitmap.pitch)) {
            log.AppendText(kPitchDiffers, false, false);
        }
        StoreCoverage(bitmap, width, rows, image.Bitmaps[code]);
    }
    image.Header.GlyphCount = BmfLowByte(count);
    return true;
}

bool WriteBmfImage(std::FILE* file, const BmfImage& image) {
    std::uint8_t header[kBmfHeaderSize];
    EncodeBmfHeader(image.Header, header);
    if (!WriteBytes(file, header, sizeof header)) {
        return false;
    }
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (image.Available[code]) {
            std::uint8_t record[kBmfGlyphMetricsSize];
            EncodeBmfGlyphMetrics(image.Metrics[code], record);
            if (!WriteBytes(file, record, sizeof record)) {
                return false;
            }
        }
    }
    for (int code = 0; code < kBmfCodeCount; ++code) {
        if (!image.Available[code]) {
            continue;
        }
        const GlyphBitmap& bitmap = image.Bitmaps[code];
        if (!WriteBytes(file, &bitmap.Width, 1) || !WriteBytes(file, &bitmap.Rows, 1) ||
            !WriteBytes(file, bitmap.Pixels.get(), bitmap.Size)) {
            return false;
        }
    }
    // Buffered bytes that cannot be written show up only here.
    return std::fflush(file) == 0 && !std::ferror(file);
}

std::FILE* OpenBmfOutputStream(const char* path) {
#ifdef _WIN32
    return _fsopen(path, "wb", _SH_DENYWR);
#else
    return std::fopen(path, "wb");
#endif
}

bool SaveBmfImage(const BmfImage& image, const char* outputPath, IConversionLog& log, BmfStreamOpener openStream) {
    std::string tempPath;
    if (!CreateTempBeside(outputPath, tempPath)) {
        log.AppendText(kCannotOpen, false, false);
        return false;
    }
    std::FILE* file = openStream(tempPath.c_str());
    if (file == nullptr) {
        std::remove(tempPath.c_str());
        log.AppendText(kCannotOpen, false, false);
        return false;
    }
    const bool written = WriteBmfImage(file, image);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(tempPath.c_str());
        log.AppendText(kWriteFailed, false, false);
        return false;
    }
    // Fails when another program holds the file open, or the path is a folder.
    if (!ReplaceWithTemp(tempPath, outputPath)) {
        std::remove(tempPath.c_str());
        log.AppendText(kCannotOpen, false, false);
        return false;
    }
    log.AppendText(kDone, false, false);
    return true;
}

bool ConvertFontToBmf(FontState& font, int height, int dpi, const char* outputPath, IConversionLog& log) {
    // Large (256 bitmaps and their tables), and only for this one call.
    std::unique_ptr<BmfImage> image(new BmfImage());
    return RenderBmfImage(font, height, dpi, *image, log) && SaveBmfImage(*image, outputPath, log);
}
