#pragma once
// What the commands tell about an open face beyond the core's own messages.

#include <cstdint>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "bmf_export.h"

// The pixel sizes (per em, rounded) of the face's bitmap strikes, in the face's order.
std::vector<int> StrikePixelSizes(FT_Face face);

// How many codes have a glyph in the charmap that a conversion with charmap
// uses (which it makes the face's active one) when code c stands for
// characters[c] in a Unicode charmap; kBmfNoCharacter counts as unmapped.
// 0 when the face has no such charmap.
int MappedCodeCount(FT_Face face, const std::uint32_t (&characters)[256],
                    BmfCharmap charmap = BmfCharmap::Automatic);

// One of the face's charmaps as quillorc names it: "unicode", "symbol",
// "apple-roman", a bitmap font's registry and encoding ("ISO8859-2"), ...
std::string CharmapName(FT_Face face, FT_CharMap charmap);

// The charmaps that a conversion can pick from: "unicode" where the face has
// one, "font" (its own) where it has another; the first is the default.
std::vector<std::string> CharmapChoices(FT_Face face);

// For a face that holds bitmaps only and failed to take a size: the sizes
// that it does take, as a hint to follow the core's message. Empty otherwise.
std::string BitmapSizesHint(FT_Face face);

// Sizes joined with separator: "10, 13".
std::string JoinSizes(const std::vector<int>& sizes, const char* separator);
