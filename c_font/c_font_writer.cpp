/*
 * Turns a rendered image into the text of a C source and a matching header that hold the font as
 * constant tables. The settings are checked first; then the image is encoded as a BMF file and
 * parsed back, which yields the glyph list and its placement, while the pixels are packed from the
 * image itself. The offset, glyph and Unicode tables share one index, the glyph's position in the
 * parsed list, so they must be written in the same order. Every refusal comes before the first
 * write to the output, so a failed call leaves the caller's files as they were.
 */
#include "c_font_writer.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "bmf_reader.h"

namespace {

const char* const kCKeywords[] = {
    "auto",     "break",   "case",     "char",   "const",    "continue", "default",  "do",
    "double",   "else",    "enum",     "extern", "float",    "for",      "goto",     "if",
    "inline",   "int",     "long",     "register", "restrict", "return", "short",    "signed",
    "sizeof",   "static",  "struct",   "switch", "typedef",  "union",    "unsigned", "void",
    "volatile", "while",   "_Bool",    "_Complex", "_Imaginary",
};

// Compares ASCII ranges directly, so the answer does not depend on the locale and accented letters
// are refused.
bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Appends a list of numbers, sixteen to a line.
class ListWriter {
public:
    explicit ListWriter(std::string& out) : out_(out) {}
    void Add(const std::string& item) {
        // The separator goes in front of an item, so the list never ends in a comma. Items 1, 17,
        // 33 and so on begin a new line.
        out_ += count_ % 16 == 0 ? (count_ == 0 ? "\n    " : ",\n    ") : ", ";
        out_ += item;
        ++count_;
    }
    // Call it once after the last item and before the closing brace is appended.
    void Finish() { out_ += "\n"; }

private:
    std::string& out_;
    std::size_t count_ = 0;
};

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// A glyph's coverage bytes as bpp-bit values, the first pixel in the highest bits.
void PackPixels(const GlyphBitmap& bitmap, int bpp, std::vector<std::uint8_t>& out) {
    // The largest level at this depth, for example 15 at 4 bits.
    const unsigned mask = (1u << bpp) - 1u;
    const std::size_t count = static_cast<std::size_t>(bitmap.Width) * bitmap.Rows;
    unsigned byte = 0;
    int used = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Scales 0 to 255 onto 0 to mask, rounded to the nearest level. At 1 bit, 127 gives 254 /
        // 255 = 0 and 128 gives 255 / 255 = 1; at 4 bits, 128 gives 2047 / 255 = 8; at 8 bits the
        // value is unchanged.
        const unsigned level = (bitmap.Pixels[i] * mask + 127u) / 255u;
        byte |= level << (8 - bpp - used);
        used += bpp;
        // The count hits 8 exactly because bpp is 1, 2, 4 or 8, which MakeCFont checks beforehand;
        // a value is never split between two bytes.
        if (used == 8) {
            out.push_back(static_cast<std::uint8_t>(byte));
            byte = 0;
            used = 0;
        }
    }
    // The last byte is filled up with zero bits, so the next glyph starts on a whole byte. Rows
    // get no such padding.
    if (used > 0) {
        out.push_back(static_cast<std::uint8_t>(byte));
    }
}

}  // namespace

// Returns the message for the first rule the name breaks, or nothing when it passes. The empty
// name is dealt with first because the later checks read name[0].
std::optional<std::string> CIdentifierProblem(const std::string& name) {
    if (name.empty()) {
        return std::string("--name needs a C identifier for the font");
    }
    if (!IsIdentifierStart(name[0])) {
        return "--name '" + name + "' is not a C identifier: it must begin with a letter or _";
    }
    for (char c : name) {
        if (!IsIdentifierChar(c)) {
            return "--name '" + name + "' is not a C identifier: only letters, digits and _ are allowed";
        }
    }
    for (const char* keyword : kCKeywords) {
        if (name == keyword) {
            return "--name '" + name + "' is a C keyword";
        }
    }
    // Refuses "_", "__x" and "_X", while "_x" passes. Names such as _Bool were already caught
    // above with the more exact keyword message.
    if (name[0] == '_' && (name.size() == 1 || name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'))) {
        return "--name '" + name + "' is reserved to the C implementation (_ followed by _ or a capital)";
    }
    // The limit is for the font's own name, the one external symbol. The tables add a suffix to it
    // but are static, and C99 tells internal names apart by 63 characters.
    if (name.size() > 31) {
        return "--name '" + name + "' is longer than 31 characters, more than C99 tells external names apart by";
    }
    return std::nullopt;
}

// Converts 64ths of a pixel to whole pixels, rounding up so that no part of a line is cut off: an
// ascender of 700 gives 763 / 64 = 11. The descender comes in negative below the baseline and is
// stored as a positive depth, so -200 gives 263 / 64 = 4.
CFontLineMetrics CFontLineMetricsOf(long ascender, long descender, long height) {
    CFontLineMetrics metrics;
    metrics.Ascender = static_cast<int>((ascender + 63) / 64);
    metrics.Descender = static_cast<int>((-descender + 63) / 64);
    metrics.LineHeight = static_cast<int>((height + 63) / 64);
    // A descender above the baseline would come out negative here; it counts as no depth.
    if (metrics.Descender < 0) metrics.Descender = 0;
    return metrics;
}

std::optional<std::string> MakeCFont(const BmfImage& image, const std::uint32_t (&characters)[kBmfCodeCount],
                                     const CFontLineMetrics& metrics, const CFontOptions& options, CFontFiles& files) {
    if (const std::optional<std::string> problem = CIdentifierProblem(options.Name)) {
        return problem;
    }
    const int bpp = options.Bpp;
    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) {
        return std::string("--bpp wants 1, 2, 4 or 8");
    }
    for (int value : {metrics.Ascender, metrics.Descender, metrics.LineHeight}) {
        if (value < 0 || value > 255) {
            return std::string("the size's line metrics do not fit the C font's bytes (0 to 255 pixels)");
        }
    }
    // The placement the reader derives from the file, so that both draw the same pixels.
    const std::vector<std::uint8_t> file = EncodeBmfImage(image);
    std::unique_ptr<bmf_font> font(new bmf_font());
    bmf_error error;
    if (bmf_parse(font.get(), file.data(), file.size(), &error) != BMF_OK) {
        char text[BMF_ERROR_TEXT_SIZE];
        return "the rendered font cannot be read back: " + std::string(bmf_format_error(&error, text, sizeof text));
    }
    // Past this point there is at least one glyph, so the offset, glyph and range tables cannot be
    // empty.
    if (font->glyph_count == 0) {
        return std::string("no code rendered, so there is no font to write");
    }

    std::vector<std::uint8_t> bitmaps;
    std::vector<std::size_t> offsets;
    // Stays true while each glyph's code equals its character; the Unicode table is then left out.
    bool latin1 = true;
    for (int i = 0; i < font->glyph_count; ++i) {
        const bmf_glyph& glyph = font->glyphs[i];
        if (glyph.left > 127 || glyph.rise < -128 || glyph.rise > 127 || glyph.advance > 255) {
            return "glyph " + std::to_string(glyph.code) + " lies too far from its pen for the C font's records " +
                   "(left up to 127, rise -128 to 127, advance up to 255 pixels): choose a smaller size";
        }
        // The Unicode table is written as unsigned short, which C guarantees only 16 bits.
        if (characters[glyph.code] > 0xFFFFu) {
            return "code " + std::to_string(glyph.code) + " stands for a character beyond U+FFFF";
        }
        latin1 = latin1 && characters[glyph.code] == glyph.code;
        // Must come before PackPixels, which grows bitmaps: the offset is where this glyph begins.
        // A blank glyph adds no bytes and shares its offset with the next one.
        offsets.push_back(bitmaps.size());
        PackPixels(image.Bitmaps[glyph.code], bpp, bitmaps);
    }
    // Offsets that may pass 65535 need unsigned long; smaller fonts keep the table at half the
    // size counted below.
    const bool wide = bitmaps.size() > 0xFFFFu;
    std::vector<std::pair<int, int>> ranges;  // first code, count
    for (int i = 0; i < font->glyph_count; ++i) {
        const int code = font->glyphs[i].code;
        // A code that directly follows the last run extends it, otherwise a new run starts: codes
        // 65, 66, 67 and 97 become {65, 3} and {97, 1}.
        if (!ranges.empty() && ranges.back().first + ranges.back().second == code) {
            ++ranges.back().second;
        } else {
            ranges.push_back({code, 1});
        }
    }

    const std::string& name = options.Name;
    const std::string intro = "/* " + name + ": " + options.Description + ", " + std::to_string(bpp) +
                              (bpp == 1 ? " bit" : " bits") + " per pixel, " + std::to_string(font->glyph_count) +
                              " glyphs. Written by quillorc convert --format c; draw it with bmf_cfont.h. */\n";

    std::string& out = files.Source;
    out = intro + "\n#include \"bmf_cfont.h\"\n\n";
    // C99 has no empty arrays: a font of blank glyphs keeps one unused byte.
    out += "static const unsigned char " + name + "_bitmaps[" + std::to_string(bitmaps.empty() ? 1 : bitmaps.size()) +
           "] = {";
    {
        ListWriter list(out);
        for (std::uint8_t byte : bitmaps) list.Add(Hex(byte));
        if (bitmaps.empty()) list.Add("0");
        list.Finish();
    }
    out += "};\n\n";
    out += std::string("static const ") + (wide ? "unsigned long " : "unsigned short ") + name + "_offsets[" +
           std::to_string(offsets.size()) + "] = {";
    {
        ListWriter list(out);
        // The suffix gives each constant the type of the table chosen above.
        for (std::size_t offset : offsets) list.Add(std::to_string(offset) + (wide ? "ul" : "u"));
        list.Finish();
    }
    out += "};\n\n";
    out += "/* width, rows, left, rise, advance */\n";
    out += "static const bmf_cglyph " + name + "_glyphs[" + std::to_string(font->glyph_count) + "] = {\n";
    for (int i = 0; i < font->glyph_count; ++i) {
        const bmf_glyph& glyph = font->glyphs[i];
        out += "    {" + std::to_string(glyph.width) + ", " + std::to_string(glyph.rows) + ", " +
               std::to_string(glyph.left) + ", " + std::to_string(glyph.rise) + ", " + std::to_string(glyph.advance) +
               "}" + (i + 1 < font->glyph_count ? "," : "") + " /* " + std::to_string(glyph.code) + " */\n";
    }
    out += "};\n\n";
    out += "static const bmf_crange " + name + "_ranges[" + std::to_string(ranges.size()) + "] = {";
    {
        ListWriter list(out);
        for (const auto& range : ranges) {
            // The count is cut to one byte, so a run of all 256 codes is written as 0. No run is
            // empty, which leaves 0 free for that case.
            list.Add("{" + std::to_string(range.first) + ", " + std::to_string(range.second & 0xFF) + "}");
        }
        list.Finish();
    }
    out += "};\n\n";
    if (!latin1) {
        out += "static const unsigned short " + name + "_unicode[" + std::to_string(font->glyph_count) + "] = {";
        ListWriter list(out);
        for (int i = 0; i < font->glyph_count; ++i) {
            char text[12];
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(characters[font->glyphs[i].code]));
            list.Add(text);
        }
        list.Finish();
        out += "};\n\n";
    }
    // The declaration ahead of the definition gives the constant external linkage even when the
    // source is compiled as C++, where a const object is otherwise local to its file.
    out += "extern const bmf_cfont " + name + ";\n";
    out += "const bmf_cfont " + name + " = {\n";
    out += "    " + name + "_bitmaps,\n";
    // The initializer is positional, so these lines must keep the field order of bmf_cfont. The
    // short offsets come first and the long ones second; the unused one of the two is 0.
    out += wide ? "    0,\n    " + name + "_offsets,\n" : "    " + name + "_offsets,\n    0,\n";
    out += "    " + name + "_glyphs,\n";
    out += "    " + name + "_ranges,\n";
    out += latin1 ? std::string("    0,\n") : "    " + name + "_unicode,\n";
    out += "    " + std::to_string(font->glyph_count) + ", /* glyphs */\n";
    out += "    " + std::to_string(ranges.size()) + ", /* ranges */\n";
    out += "    " + std::to_string(bpp) + ", /* bits per pixel */\n";
    out += "    " + std::to_string(metrics.Ascender) + ", /* ascender */\n";
    out += "    " + std::to_string(metrics.Descender) + ", /* descender */\n";
    out += "    " + std::to_string(metrics.LineHeight) + " /* line height */\n";
    out += "};\n";

    std::string guard = "QUILLOR_FONT_";
    // Only lower-case letters change, so sans12 gives QUILLOR_FONT_SANS12_H.
    for (char c : name) guard += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    guard += "_H";
    files.Header = intro + "\n#ifndef " + guard + "\n#define " + guard + "\n\n#include \"bmf_cfont.h\"\n\n" +
                   "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n" + "extern const bmf_cfont " + name + ";\n\n" +
                   "#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
    // Counts the tables alone, not the bmf_cfont record or the placeholder byte of a blank font. A
    // wide offset counts as 4 bytes whatever the size of long: 95 glyphs take 190 bytes of short
    // offsets or 380 of wide ones.
    files.DataBytes = bitmaps.size() + offsets.size() * (wide ? 4 : 2) + font->glyph_count * sizeof(bmf_cglyph) +
                      ranges.size() * sizeof(bmf_crange) + (latin1 ? 0 : font->glyph_count * 2);
    return std::nullopt;
}
