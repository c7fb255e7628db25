#pragma once
// What the commands tell about an open face beyond the core's own messages.

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

// The pixel sizes (per em, rounded) of the face's bitmap strikes, in the face's order.
std::vector<int> StrikePixelSizes(FT_Face face);

// How many codes have a glyph in the face's active charmap when code c stands
// for characters[c]; kBmfNoCharacter counts as unmapped.
int MappedCodeCount(FT_Face face, const std::uint32_t (&characters)[256]);

// For a face that holds bitmaps only and failed to take a size: the sizes
// that it does take, as a hint to follow the core's message. Empty otherwise.
std::string BitmapSizesHint(FT_Face face);

// Sizes joined with separator: "10, 13".
std::string JoinSizes(const std::vector<int>& sizes, const char* separator);
