// From font bytes through face loading and the whole conversion to the file's
// bytes, which must then hold together as every reader expects. Everything
// stays in memory: FreeType opens the input where libFuzzer holds it, and the
// encoded file is checked as it would go to disk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "font_face.h"

namespace {

class QuietLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override {}
};

// Opens face faceIndex of the bytes as the program opens a font file: a fresh
// library, then the face; FaceReady says whether it opened.
void OpenFaceFromMemory(FontState& font, const std::uint8_t* data, std::size_t size, int faceIndex) {
    FreeFontFace(font);
    if (FT_Init_FreeType(&font.Library) != 0) {
        font.Library = nullptr;
        return;
    }
    font.LibraryReady = true;
    font.FaceReady = FT_New_Memory_Face(font.Library, data, static_cast<FT_Long>(size), faceIndex, &font.Face) == 0;
    if (!font.FaceReady) {
        font.Face = nullptr;
    }
}

// The sections must add up to the file exactly, records and blocks agreeing.
void CheckBmf(const std::vector<std::uint8_t>& b) {
    if (b.size() < 8 || b[0] != 'F' || b[1] != 'O' || b[2] != 'N' || b[3] != 'T') {
        std::abort();
    }
    const std::size_t count = b[4];
    std::size_t at = 8 + 6 * count;
    if (b.size() < at) {
        std::abort();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = &b[8 + 6 * i];
        if (i > 0 && r[0] <= r[-6]) {
            std::abort();
        }
        if (b.size() < at + 2) {
            std::abort();
        }
        const unsigned width = b[at], rows = b[at + 1];
        if (((r[4] - r[2]) & 0xFF) != width || ((r[5] - r[3]) & 0xFF) != rows) {
            std::abort();
        }
        at += 2 + static_cast<std::size_t>(width) * rows;
    }
    if (at != b.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FontState font;
    // The last byte picks the face of a collection, so that seeds keep their meaning.
    const int faceIndex = size > 0 ? data[size - 1] % 4 : 0;
    OpenFaceFromMemory(font, data, size, faceIndex);
    if (!font.FaceReady) {
        OpenFaceFromMemory(font, data, size, 0);
    }
    if (!font.FaceReady) {
        return 0;
    }
    QuietLog log;
    // The dialog's 12 points; a bitmap face is also tried at 13 px, the size
    // that the bitmap seeds have (a scalable one renders there as at 12 points,
    // so it is rendered once).
    const bool scalable = FT_IS_SCALABLE(font.Face);
    const int heights[] = {768, 13 * 64};
    for (int height : heights) {
        if (scalable && height != 768) {
            continue;
        }
        std::unique_ptr<BmfImage> image(new BmfImage());
        if (RenderBmfImage(font, height, 72, *image, log)) {
            const std::vector<std::uint8_t> bytes = EncodeBmfImage(*image);
            if (bytes.size() != BmfImageFileSize(*image)) {
                std::abort();
            }
            CheckBmf(bytes);
        }
    }
    return 0;
}
