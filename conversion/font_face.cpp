#include "font_face.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "file_names.h"

#include "conversion_limits.h"

namespace {

const char kInitFailed[] = "Error initializing the FreeType library :(";
const char kUnsupportedFormat[] =
    "Error reading font - it could be opened and read, but it appears ... that its font format is unsupported :(";
const char kOpenFailed[] =
    "Error reading font - the font file could not ... be opened or read, or simply that it is broken...";

// FreeType 2.12 takes a zero-length file for one of an unknown format; to the
// user an empty file is a broken one, not one of a format we do not support.
bool IsEmptyFile(const char* path) {
    std::FILE* file = OpenFileByName(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const bool empty = std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    return empty;
}

// Fonts up to this size are read into memory whole when they are opened:
// FreeType then takes its frames straight from the buffer instead of seeking
// and reading for every table and glyph (some two thousand calls for 256
// glyphs of DejaVu Sans), and the face reads one snapshot of the file even if
// another program replaces it meanwhile. Larger files are read piece by piece
// as FreeType asks for them.
constexpr long kWholeFileLimit = 32L << 20;

void CloseMemoryStream(FT_Stream stream) {
    std::free(stream->base);
    delete stream;
}

// A stream over the whole file in memory (FreeType reads a stream without a
// read function from its base); null when the file cannot be read or there is
// no memory for it.
FT_Stream ReadWholeFile(std::FILE* file, long size) {
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (bytes == nullptr) {
        return nullptr;
    }
    if (std::fread(bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        std::free(bytes);
        return nullptr;
    }
    FT_Stream stream = new (std::nothrow) FT_StreamRec();
    if (stream == nullptr) {
        std::free(bytes);
        return nullptr;
    }
    stream->base = bytes;
    stream->size = static_cast<unsigned long>(size);
    stream->pos = 0;
    stream->read = nullptr;
    stream->close = CloseMemoryStream;
    return stream;
}

// A larger font file FreeType reads through our own stdio stream.
struct FileStream {
    FT_StreamRec Stream;
    std::FILE* File;
};

unsigned long ReadFileStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    FileStream* source = static_cast<FileStream*>(stream->descriptor.pointer);
    // A count of 0 is a seek, which answers 0 for success.
    if (count == 0 && offset > stream->size) {
        return 1;
    }
    if (stream->pos != offset && std::fseek(source->File, static_cast<long>(offset), SEEK_SET) != 0) {
        return count == 0 ? 1 : 0;
    }
    if (count == 0) {
        return 0;
    }
    return static_cast<unsigned long>(std::fread(buffer, 1, count, source->File));
}

void CloseFileStream(FT_Stream stream) {
    FileStream* source = static_cast<FileStream*>(stream->descriptor.pointer);
    std::fclose(source->File);
    delete source;
}

}  // namespace

FT_Error OpenFontFaceByName(FT_Library library, const char* fontPath, FT_Long faceIndex, FT_Face* face) {
    std::FILE* file = OpenFileByName(fontPath, "rb");
    if (file == nullptr) {
        return FT_Err_Cannot_Open_Resource;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return FT_Err_Cannot_Open_Stream;
    }
    FT_Open_Args args = {};
    args.flags = FT_OPEN_STREAM;
    if (size > 0 && size <= kWholeFileLimit) {
        args.stream = ReadWholeFile(file, size);
        std::fclose(file);
        if (args.stream == nullptr) {
            return FT_Err_Cannot_Open_Stream;
        }
        // FreeType owns the stream from here, as below.
        return FT_Open_Face(library, &args, faceIndex, face);
    }
    FileStream* source = new (std::nothrow) FileStream();
    if (source == nullptr) {
        std::fclose(file);
        return FT_Err_Out_Of_Memory;
    }
    source->File = file;
    source->Stream.size = static_cast<unsigned long>(size);
    source->Stream.pos = 0;
    source->Stream.descriptor.pointer = source;
    source->Stream.read = ReadFileStream;
    source->Stream.close = CloseFileStream;

    args.stream = &source->Stream;
    // From here FreeType owns the stream: it closes it when the face is done,
    // or at once when the open fails.
    return FT_Open_Face(library, &args, faceIndex, face);
}

FontState::~FontState() {
    FreeFontFace(*this);
}

void FreeFontFace(FontState& font) {
    if (font.FaceReady) {
        FT_Done_Face(font.Face);
        font.Face = nullptr;
        font.FaceReady = false;
    }
    if (font.LibraryReady) {
        font.LibraryReady = false;
        if (font.Library != nullptr) {
            FT_Done_FreeType(font.Library);
        }
        font.Library = nullptr;
    }
}

void LoadFontFace(FontState& font, const char* fontPath, int faceIndex, int& loadedFaceIndex, IConversionLog& log) {
    LoadFontFaceWith(FT_Init_FreeType, font, fontPath, faceIndex, loadedFaceIndex, log);
}

void LoadFontFace(FontState& font, const char* fontPath, int faceIndex, IConversionLog& log) {
    int loaded = -1;
    LoadFontFaceWith(FT_Init_FreeType, font, fontPath, faceIndex, loaded, log);
}

void LoadFontFaceWith(FontLibraryInit initLibrary, FontState& font, const char* fontPath, int faceIndex,
                      int& loadedFaceIndex, IConversionLog& log) {
    FreeFontFace(font);

    FT_Library library = nullptr;
    if (initLibrary(&library) != 0) {
        // Without a library there is nothing to open the face with.
        log.AppendText(kInitFailed, false, false);
        return;
    }
    font.Library = library;
    font.LibraryReady = true;

    // FreeType takes a negative index as "count the faces" and returns a face
    // that can be neither sized nor rendered; above 65535 it reads bits 16-30
    // as a named instance, and drivers that keep only the low 16 bits open
    // face 0 instead. Either way: a face that is not there.
    if (faceIndex < 0 || faceIndex > kMaxFaceIndex) {
        log.AppendText(kOpenFailed, false, false);
        return;
    }

    FT_Face face = nullptr;
    const FT_Error error = OpenFontFaceByName(font.Library, fontPath, faceIndex, &face);
    if (error == 0) {
        font.Face = face;
        font.FaceReady = true;
        loadedFaceIndex = faceIndex;
        return;
    }
    const bool unsupported = error == FT_Err_Unknown_File_Format && !IsEmptyFile(fontPath);
    log.AppendText(unsupported ? kUnsupportedFormat : kOpenFailed, false, false);
}
