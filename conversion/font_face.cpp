#include "font_face.h"

namespace {

const char kInitFailed[] = "Error initializing the FreeType library :(";
const char kUnsupportedFormat[] =
    "Error reading font - it could be opened and read, but it appears ... that its font format is unsupported :(";
const char kOpenFailed[] =
    "Error reading font - the font file could not ... be opened or read, or simply that it is broken...";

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
    // that can be neither sized nor rendered: treat it as a face that is not there.
    if (faceIndex < 0) {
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
    log.AppendText(error == FT_Err_Unknown_File_Format ? kUnsupportedFormat : kOpenFailed, false, false);
}
