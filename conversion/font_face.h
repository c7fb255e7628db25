#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "conversion_log.h"

// The FreeType library and the one open face. Library is null whenever
// LibraryReady is false, so no released or unset handle is ever passed on.
struct FontState {
    bool LibraryReady = false;
    bool FaceReady = false;
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;

    FontState() = default;
    ~FontState();
    FontState(const FontState&) = delete;
    FontState& operator=(const FontState&) = delete;
};

// FT_New_Face for a UTF-8 file name: the file is opened here (by its UTF-16
// name on Windows) and FreeType reads it through a stream of ours, which
// FT_Done_Face closes. Also counts faces as FT_New_Face does (faceIndex -1).
FT_Error OpenFontFaceByName(FT_Library library, const char* fontPath, FT_Long faceIndex, FT_Face* face);

// Releases whatever is open, starts a fresh library and opens face faceIndex
// of fontPath (a UTF-8 name). On success loadedFaceIndex becomes faceIndex and nothing is
// logged; on failure the failing step's message is logged and FaceReady stays false.
void LoadFontFace(FontState& font, const char* fontPath, int faceIndex, int& loadedFaceIndex, IConversionLog& log);

// The same load for callers that keep no face index of their own.
void LoadFontFace(FontState& font, const char* fontPath, int faceIndex, IConversionLog& log);

// Closes the face, then the library; does nothing when nothing is open.
void FreeFontFace(FontState& font);

// The same load with another library start-up, so that a failing start can be tried.
using FontLibraryInit = FT_Error (*)(FT_Library* library);
void LoadFontFaceWith(FontLibraryInit initLibrary, FontState& font, const char* fontPath, int faceIndex,
                      int& loadedFaceIndex, IConversionLog& log);
