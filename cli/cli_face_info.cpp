/*
 * Answers questions about a face that is already open, without changing its size or charmap. The
 * bitmap strike sizes are read once and serve both as numbers and, through JoinSizes, as the text
 * of the hint.
 */
#include "cli_face_info.h"

#include "bmf_export.h"

std::vector<int> StrikePixelSizes(FT_Face face) {
    std::vector<int> sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        // y_ppem is in 1/64 pixel; adding 32 before dividing rounds to the nearest pixel, so 850
        // gives 882 / 64 = 13.
        sizes.push_back(static_cast<int>((face->available_sizes[i].y_ppem + 32) / 64));
    }
    return sizes;
}

int MappedCodeCount(FT_Face face, const std::uint32_t (&characters)[256]) {
    int count = 0;
    for (std::uint32_t character : characters) {
        // Glyph index 0 is the missing glyph, so FreeType's 0 means that the charmap lacks the
        // character.
        if (character != kBmfNoCharacter && FT_Get_Char_Index(face, character) != 0) {
            ++count;
        }
    }
    return count;
}

std::string JoinSizes(const std::vector<int>& sizes, const char* separator) {
    std::string text;
    for (int size : sizes) {
        text += (text.empty() ? "" : separator) + std::to_string(size);
    }
    return text;
}

std::string BitmapSizesHint(FT_Face face) {
    // A scalable face takes sizes other than its strikes, so listing them would mislead.
    if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0) {
        return std::string();
    }
    const std::vector<int> sizes = StrikePixelSizes(face);
    // At 72 DPI a point is a pixel, so the strike sizes are the sizes to ask for.
    return "This face holds bitmaps only, of " + JoinSizes(sizes, ", ") + " pixels: at --dpi 72 that is --size " +
           JoinSizes(sizes, ",");
}
