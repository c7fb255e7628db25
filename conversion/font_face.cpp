#include "font_face.h"

#include <cstdio>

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
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    const bool empty = std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    return empty;
}

}  // namespace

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
    const FT_Error error = FT_New_Face(font.Library, fontPath, faceIndex, &face);
    if (error == 0) {
        font.Face = face;
        font.FaceReady = true;
        loadedFaceIndex = faceIndex;
        return;
    }
    const bool unsupported = error == FT_Err_Unknown_File_Format && !IsEmptyFile(fontPath);
    log.AppendText(unsupported ? kUnsupportedFormat : kOpenFailed, false, false);
}
