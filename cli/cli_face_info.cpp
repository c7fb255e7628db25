/*
 * Describes an open FreeType face for the commands: its bitmap sizes, its charmaps and how many
 * codes it has glyphs for. The caller keeps the face, and nothing here frees it. Counting the
 * codes selects a charmap on the face, while the other functions only read from it.
 */
#include "cli_face_info.h"

#include "bmf_export.h"
#include "cli_log.h"

#include FT_BDF_H

std::vector<int> StrikePixelSizes(FT_Face face) {
    std::vector<int> sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        // y_ppem counts 64ths of a pixel, and adding 32 rounds to the nearest: 850 gives 882 / 64
        // = 13, 864 gives 896 / 64 = 14.
        sizes.push_back(static_cast<int>((face->available_sizes[i].y_ppem + 32) / 64));
    }
    return sizes;
}

int MappedCodeCount(FT_Face face, const std::uint32_t (&characters)[256], BmfCharmap charmap) {
    // Only the count matters here, so the messages of the selection are dropped.
    MessageList ignored;
    BmfCodeLookup lookup;
    if (!SelectBmfCharmap(face, charmap, lookup, ignored)) {
        return 0;
    }
    int count = 0;
    for (int code = 0; code < 256; ++code) {
        // FreeType returns glyph index 0 for a character that the charmap lacks.
        if (characters[code] != kBmfNoCharacter && FT_Get_Char_Index(face, lookup.Of(code, characters[code])) != 0) {
            ++count;
        }
    }
    return count;
}

std::string CharmapName(FT_Face face, FT_CharMap charmap) {
    switch (charmap->encoding) {
    case FT_ENCODING_UNICODE: return "unicode";
    case FT_ENCODING_MS_SYMBOL: return "symbol";
    case FT_ENCODING_SJIS: return "sjis";
    case FT_ENCODING_PRC: return "prc";
    case FT_ENCODING_BIG5: return "big5";
    case FT_ENCODING_WANSUNG: return "wansung";
    case FT_ENCODING_JOHAB: return "johab";
    case FT_ENCODING_ADOBE_STANDARD: return "adobe-standard";
    case FT_ENCODING_ADOBE_EXPERT: return "adobe-expert";
    case FT_ENCODING_ADOBE_CUSTOM: return "adobe-custom";
    case FT_ENCODING_ADOBE_LATIN_1: return "adobe-latin1";
    case FT_ENCODING_OLD_LATIN_2: return "old-latin2";
    case FT_ENCODING_APPLE_ROMAN: return "apple-roman";
    default: break;
    }
    // A PCF or BDF font's one charmap: the code page its properties name.
    const char* encoding = nullptr;
    const char* registry = nullptr;
    // Returns 0 on success and an error for faces that are not BDF or PCF, which then get the
    // numeric name below.
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && registry != nullptr && encoding != nullptr) {
        return std::string(registry) + "-" + encoding;
    }
    return "platform " + std::to_string(charmap->platform_id) + " encoding " + std::to_string(charmap->encoding_id);
}

std::vector<std::string> CharmapChoices(FT_Face face) {
    // Two flags, so several charmaps of one kind still give one choice.
    bool unicode = false, own = false;
    for (int i = 0; i < face->num_charmaps; ++i) {
        (face->charmaps[i]->encoding == FT_ENCODING_UNICODE ? unicode : own) = true;
    }
    std::vector<std::string> choices;
    if (unicode) choices.push_back("unicode");
    if (own) choices.push_back("font");
    return choices;
}

std::string JoinSizes(const std::vector<int>& sizes, const char* separator) {
    std::string text;
    for (int size : sizes) {
        text += (text.empty() ? "" : separator) + std::to_string(size);
    }
    return text;
}

std::string BitmapSizesHint(FT_Face face) {
    // A scalable face is not tied to its strikes, so it gets no hint.
    if (FT_IS_SCALABLE(face) || face->num_fixed_sizes <= 0) {
        return std::string();
    }
    // Strikes of 10 and 13 pixels give "10, 13" for the reader and "--size 10,13" to type.
    const std::vector<int> sizes = StrikePixelSizes(face);
    // At 72 DPI a point is a pixel, so the strike sizes are the sizes to ask for.
    return "This face holds bitmaps only, of " + JoinSizes(sizes, ", ") + " pixels: at --dpi 72 that is --size " +
           JoinSizes(sizes, ",");
}
