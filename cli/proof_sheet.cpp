/*
 * Turns a BMF font into a picture of its glyphs and writes that as a PNG. WriteBmfPreview runs the
 * whole path: load the font, decode the sample text into codes, draw, encode, write.
 * MakeProofSheet works out every measure at scale 1 and refuses an oversized sheet before a Canvas
 * is allocated. The Canvas holds two planes, colour for marks and labels and coverage for glyph
 * ink, which Finish merges and enlarges as the last step. Failures travel up as a message; an
 * empty optional means success.
 */
#include "proof_sheet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bmf_file.h"
#include "cli_files.h"
#include "file_names.h"
#include "output_file.h"

#include <stb_easy_font.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

constexpr int kMargin = 6;
constexpr int kPad = 3;       // inside a cell, around its label and its line
constexpr int kGap = 8;       // between the header, the grid and the sample text
// A code's row is code / 16 and its column code % 16; ProofSheetLayout::GridRows relies on the
// same split.
constexpr int kColumns = 16;

// The sheet at scale 1: paper and marks in colour, and the glyphs' coverage
// apart, laid over the marks in black at the end.
class Canvas {
public:
    // The 255 in every byte is the white of kSheetPaper, written out here, so a new paper colour
    // must be set here too. Ink starts at 0, no coverage.
    Canvas(int width, int height)
        : m_width(width), m_height(height), m_rgb(static_cast<std::size_t>(width) * height * 3, 255),
          m_ink(static_cast<std::size_t>(width) * height, 0) {}

    // x1 and y1 are exclusive, and the rectangle is clipped to the canvas, so callers may pass one
    // that reaches outside. An empty one, such as an advance of 0, paints nothing.
    void Fill(int x0, int y0, int x1, int y1, SheetColour c) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, m_width), y1 = std::min(y1, m_height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* p = &m_rgb[(static_cast<std::size_t>(y) * m_width + x) * 3];
                p[0] = c.R, p[1] = c.G, p[2] = c.B;
            }
        }
    }

    // One byte a pixel with rows packed, so the reader's drawing calls must be given Width() as
    // the row stride.
    unsigned char* Ink() { return m_ink.data(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Black ink over everything, its coverage as opacity; then whole-pixel enlargement.
    void Finish(int scale, ProofSheet& sheet) const {
        sheet.Width = m_width * scale;
        sheet.Height = m_height * scale;
        sheet.Rgb.assign(static_cast<std::size_t>(sheet.Width) * sheet.Height * 3, 0);
        for (int y = 0; y < sheet.Height; ++y) {
            for (int x = 0; x < sheet.Width; ++x) {
                // Integer division repeats each source pixel scale times both ways: at scale 3,
                // column 7 comes from column 2.
                const std::size_t from = static_cast<std::size_t>(y / scale) * m_width + x / scale;
                const unsigned a = m_ink[from];
                for (int k = 0; k < 3; ++k) {
                    // Adding 127 rounds to the nearest value. Coverage 0 keeps the colour exactly,
                    // 255 gives 127 / 255 = 0, black, and 128 over white gives (255 * 127 + 127) /
                    // 255 = 127.
                    sheet.Rgb[(static_cast<std::size_t>(y) * sheet.Width + x) * 3 + k] =
                        static_cast<std::uint8_t>((m_rgb[from * 3 + k] * (255u - a) + 127u) / 255u);
                }
            }
        }
    }

private:
    int m_width, m_height;
    std::vector<std::uint8_t> m_rgb, m_ink;
};

// Labels in stb_easy_font, whose characters are built of whole-pixel quads.
struct LabelQuad {
    int X0, Y0, X1, Y1;
};

// Gives a text's quads relative to its top left corner, for both measuring and drawing, so the two
// cannot disagree. The text is copied because stb_easy_font_print takes a non-const,
// zero-terminated string.
std::vector<LabelQuad> LabelQuads(const std::string& text) {
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    // Up to about a dozen quads of 64 bytes a character.
    std::vector<unsigned char> vertices(text.size() * 1024 + 64);
    const int quads = stb_easy_font_print(0, 0, chars.data(), nullptr, vertices.data(), static_cast<int>(vertices.size()));
    std::vector<LabelQuad> result;
    for (int q = 0; q < quads; ++q) {
        float xy[4][2];
        for (int v = 0; v < 4; ++v) {
            // A vertex is 16 bytes: x, y, z as floats, then a colour. Only x and y are copied out,
            // with memcpy because the buffer holds bytes, not float objects.
            std::memcpy(xy[v], &vertices[static_cast<std::size_t>(q * 4 + v) * 16], sizeof xy[v]);
        }
        // A cast alone cuts towards zero, so half a pixel is added first: 2.6 becomes 3, not 2.
        const auto round = [](float f) { return static_cast<int>(f + (f < 0 ? -0.5f : 0.5f)); };
        // Taking the least and greatest of the four corners makes the result independent of their
        // order. The right and bottom ends are exclusive, as Fill expects.
        result.push_back({round(std::min({xy[0][0], xy[1][0], xy[2][0], xy[3][0]})),
                          round(std::min({xy[0][1], xy[1][1], xy[2][1], xy[3][1]})),
                          round(std::max({xy[0][0], xy[1][0], xy[2][0], xy[3][0]})),
                          round(std::max({xy[0][1], xy[1][1], xy[2][1], xy[3][1]}))});
    }
    return result;
}

struct LabelSize {
    int Width = 0, Height = 0;
};

// Measures from the text's origin to the farthest quad. A line break starts a new row in
// stb_easy_font, so the two-line header gives the height of both; a text without quads gives 0 x
// 0.
LabelSize MeasureLabel(const std::string& text) {
    LabelSize size;
    for (const LabelQuad& q : LabelQuads(text)) {
        size.Width = std::max(size.Width, q.X1);
        size.Height = std::max(size.Height, q.Y1);
    }
    return size;
}

void DrawLabel(Canvas& canvas, int x, int y, const std::string& text, SheetColour colour) {
    for (const LabelQuad& q : LabelQuads(text)) {
        canvas.Fill(x + q.X0, y + q.Y0, x + q.X1, y + q.Y1, colour);
    }
}

// The reader takes unsigned codes; where char is signed, codes above 127 would otherwise be
// negative.
const unsigned char* Codes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

long long Advance(const bmf_font& font, const std::string& codes) {
    bmf_extent extent;
    bmf_measure(&font, Codes(codes), codes.size(), &extent);
    return extent.advance;
}

// Lines of at most width pixels, broken at spaces where a line would grow
// longer; a word longer than a line stands alone (and is cut by the edge).
// Advances add up, so each word is measured once.
std::vector<std::string> WrapText(const bmf_font& font, const std::string& codes, long long width) {
    std::vector<std::string> lines;
    const long long space = Advance(font, " ");
    std::size_t start = 0;
    // With <=, an empty text still gives one empty line, and "a\n" gives two: "a" and an empty
    // one.
    while (start <= codes.size()) {
        std::size_t end = codes.find('\n', start);
        if (end == std::string::npos) {
            end = codes.size();
        }
        std::string line;
        long long lineAdvance = 0;
        for (std::size_t at = start; at < end;) {
            std::size_t wordEnd = codes.find(' ', at);
            // The next space may lie beyond this line's break, so the word is cut at end.
            wordEnd = wordEnd == std::string::npos || wordEnd > end ? end : wordEnd;
            const std::string word = codes.substr(at, wordEnd - at);
            const long long wordAdvance = Advance(font, word);
            // The first word is taken whatever its width, so no empty line comes before an
            // overlong one. With width 100, a line of 60 and a space of 5, a word of 35 still fits
            // and one of 40 starts a new line. Two spaces in a row give an empty word, which keeps
            // the second space unless the line breaks there; a single space at the end is dropped.
            if (at == start) {
                line = word, lineAdvance = wordAdvance;
            } else if (lineAdvance + space + wordAdvance > width) {
                lines.push_back(line);
                line = word, lineAdvance = wordAdvance;
            } else {
                line += " " + word, lineAdvance += space + wordAdvance;
            }
            at = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The fixed text is 99 characters and six 32-bit numbers take at most 11 each, so 200 bytes hold
// the longest result.
std::string HeaderText(const bmf_font& font) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d glyphs   baseline %d px   line advance %d px\n"
                  "header: line height %d, ascent %d, descent %d (font units / 64)",
                  font.glyph_count, font.baseline, font.line_advance, font.line_height, font.ascent, font.descent);
    return text;
}

}  // namespace

// Decoding is all or nothing: one bad sequence anywhere returns the whole text unchanged, never a
// mix of decoded characters and raw bytes.
std::string SampleTextCodes(const std::string& text) {
    std::string codes;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in lead position matches none and gives 0.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            return text;  // not UTF-8: the bytes are the codes
        }
        // The mask keeps the lead's payload bits, five for length 2. For C3 A9 that is 3, and the
        // loop makes (3 << 6) | 0x29 = 0xE9, one code for the two bytes.
        unsigned long point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) {
                return text;
            }
            point = (point << 6) | (next & 0x3Fu);
        }
        codes.push_back(point <= 0xFF ? static_cast<char>(point) : '?');
        i += static_cast<std::size_t>(length);
    }
    return codes;
}

// Sheet and layoutOut are written only on success; a refused sheet leaves both as they were.
std::optional<std::string> MakeProofSheet(const bmf_font& font, const std::string& sampleCodes, int scale,
                                          ProofSheet& sheet, ProofSheetLayout* layoutOut) {
    ProofSheetLayout layout;
    const LabelSize label = MeasureLabel("255");
    int span = 1;  // the widest a glyph reaches right of its pen: its ink or its advance
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        // A glyph with left 2, width 9 and advance 10 reaches 11 pixels, so neither ink nor
        // advance band leaves the cell.
        span = std::max({span, g.left + g.width, g.advance});
    }
    // The last 1 is the cell's own left edge; its right edge is the next cell's. With a span of 20
    // wider than the label, the cell is 27 wide, the pen stands at 4 and 3 pixels stay free on the
    // right.
    layout.CellWidth = std::max(label.Width, span) + 2 * kPad + 1;
    layout.CellHeight = kPad + label.Height + kPad + font.line_advance + kPad + 1;
    layout.PenOffsetX = kPad + 1;
    // Measured from the cell's top edge line. With a label 7 high and a baseline of 15 it is 1 + 3
    // + 7 + 3 + 15 = 29, so the line's top row is 14, below the label and its padding.
    layout.BaselineOffsetY = 1 + kPad + label.Height + kPad + font.baseline;
    for (int row = 0; row < BMF_CODE_COUNT / kColumns; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // One glyph is enough to show a row, and the break keeps it from being listed twice.
            // Rows without a glyph are left out, so a grid row's position is not its code / 16.
            if (bmf_find(&font, row * kColumns + column) != nullptr) {
                layout.GridRows.push_back(row);
                break;
            }
        }
    }
    const std::string header = HeaderText(font);
    const LabelSize headerSize = MeasureLabel(header);
    // The extra pixel closes the last cell's right edge. The sums are long long so that they stay
    // exact until the size check.
    const long long gridWidth = static_cast<long long>(kColumns) * layout.CellWidth + 1;
    const long long width = 2 * kMargin + std::max<long long>(gridWidth, headerSize.Width);
    layout.GridLeft = kMargin;
    layout.GridTop = kMargin + headerSize.Height + kGap;
    const long long gridHeight = static_cast<long long>(layout.GridRows.size()) * layout.CellHeight + 1;
    // The grid or the header sets the sheet's width; the sample text is wrapped into it and can
    // only make the sheet taller.
    const std::vector<std::string> lines = WrapText(font, sampleCodes, width - 2 * kMargin);
    // Capped so that the cast to int holds. A capped value cannot slip through, as the bottom
    // margin added below already takes the height over the limit.
    layout.TextTop = static_cast<int>(std::min<long long>(layout.GridTop + gridHeight + kGap, kMaxSheetSide));
    layout.TextLeft = kMargin;
    layout.TextLines = static_cast<int>(lines.size());
    const long long height = layout.TextTop + static_cast<long long>(lines.size()) * font.line_advance + kMargin;
    // Checked after scaling and before any pixels are allocated: a width of 1100 passes at scale
    // 14 (15400) but not at 16 (17600).
    if (width * scale > kMaxSheetSide || height * scale > kMaxSheetSide) {
        return "a sheet of " + std::to_string(width * scale) + " x " + std::to_string(height * scale) +
               " pixels is larger than the " + std::to_string(kMaxSheetSide) + " pixels each way that a sheet may be";
    }

    Canvas canvas(static_cast<int>(width), static_cast<int>(height));
    DrawLabel(canvas, kMargin, kMargin, header, kSheetLabel);
    for (std::size_t r = 0; r < layout.GridRows.size(); ++r) {
        const int top = layout.GridTop + static_cast<int>(r) * layout.CellHeight;
        for (int column = 0; column < kColumns; ++column) {
            const int code = layout.GridRows[r] * kColumns + column;
            const int left = layout.GridLeft + column * layout.CellWidth;
            // Null for a code the font lacks; its cell still gets edges and a paler label, then
            // the loop moves on.
            const bmf_glyph* glyph = bmf_find(&font, code);
            // The cell's edges: one line shared with each neighbour.
            canvas.Fill(left, top, left + layout.CellWidth + 1, top + 1, kSheetCellEdge);
            canvas.Fill(left, top + layout.CellHeight, left + layout.CellWidth + 1, top + layout.CellHeight + 1,
                        kSheetCellEdge);
            canvas.Fill(left, top, left + 1, top + layout.CellHeight + 1, kSheetCellEdge);
            canvas.Fill(left + layout.CellWidth, top, left + layout.CellWidth + 1, top + layout.CellHeight + 1,
                        kSheetCellEdge);
            DrawLabel(canvas, left + 1 + kPad, top + 1 + kPad, std::to_string(code),
                      glyph ? kSheetLabel : kSheetMissingLabel);
            if (glyph == nullptr) {
                continue;
            }
            const int penX = left + layout.PenOffsetX;
            const int baselineY = top + layout.BaselineOffsetY;
            const int lineTop = baselineY - font.baseline;
            // The advance band comes before the baseline, since both are painted into the colour
            // plane and the band would otherwise hide the red row.
            canvas.Fill(penX, lineTop, penX + glyph->advance, lineTop + font.line_advance, kSheetAdvance);
            canvas.Fill(left + 1, baselineY, left + layout.CellWidth, baselineY + 1, kSheetBaseline);
            // Ink goes into the coverage plane, so no mark painted later can cover it.
            bmf_draw_glyph(glyph, canvas.Ink(), canvas.Width(), canvas.Height(), static_cast<std::size_t>(canvas.Width()),
                           penX, baselineY, 255, BMF_BLEND_MAX);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines follow each other by the font's line advance: with TextTop 200, advance 20 and
        // baseline 15, the third line's baseline row is 255.
        const int baselineY = layout.TextTop + static_cast<int>(i) * font.line_advance + font.baseline;
        bmf_draw(&font, Codes(lines[i]), lines[i].size(), canvas.Ink(), canvas.Width(), canvas.Height(),
                 static_cast<std::size_t>(canvas.Width()), layout.TextLeft, baselineY, 255, BMF_BLEND_MAX);
    }
    // Must follow all drawing, because it only reads the two planes and nothing drawn afterwards
    // would reach the sheet.
    canvas.Finish(scale, sheet);
    if (layoutOut != nullptr) {
        *layoutOut = layout;
    }
    return std::nullopt;
}

bool IsPngSignature(const std::string& bytes) {
    // The array has one byte more than the signature for the literal's closing zero, which the
    // comparison leaves out.
    static const char signature[kPngSignatureSize + 1] = "\x89PNG\r\n\x1a\n";
    return bytes.size() >= kPngSignatureSize && bytes.compare(0, kPngSignatureSize, signature, kPngSignatureSize) == 0;
}

std::optional<std::string> WriteProofSheetPng(const ProofSheet& sheet, const std::string& path) {
    std::vector<unsigned char> png;
    // Captures nothing, so that it converts to the plain function pointer stb needs; the vector
    // comes in through context. It appends, so the data may arrive in several pieces.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // The PNG is encoded in memory first, so a failure here has not touched the file at path.
    if (stbi_write_png_to_func(append, &png, sheet.Width, sheet.Height, 3, sheet.Rgb.data(), sheet.Width * 3) == 0) {
        return "cannot encode the sheet for '" + path + "'";
    }
    // Through the core's writer: an earlier sheet is only ever replaced by a
    // whole one, and an interrupted run leaves no part of one.
    int error = 0;
    switch (WriteOutputFile(path.c_str(), png.data(), png.size(), OpenOutputStream, &error)) {
    case OutputFileResult::Written: return std::nullopt;
    // This result means that the file itself was left incomplete, so it is removed. The reason is
    // already held in error, so the removal cannot replace it.
    case OutputFileResult::NotWrittenInPlace: RemoveFileByName(path.c_str()); break;
    default: break;
    }
    return path + ": cannot write: " + (error != 0 ? std::string(std::strerror(error)) : std::string("unknown error"));
}

std::optional<std::string> WriteBmfPreview(const std::string& bmfPath, const std::string& pngPath,
                                           const std::string& sampleText, int scale) {
    // Repeats RunPreview's check for callers that come here directly, before anything is read.
    if (IsSameFile(bmfPath, pngPath)) {
        return "refusing to write the sheet '" + pngPath + "': it is the BMF file '" + bmfPath + "' itself";
    }
    LoadedBmf loaded;
    if (std::optional<std::string> problem = LoadBmfFile(bmfPath, loaded)) {
        return problem;
    }
    ProofSheet sheet;
    if (std::optional<std::string> problem = MakeProofSheet(*loaded.Font, SampleTextCodes(sampleText), scale, sheet)) {
        // MakeProofSheet knows no file names, so the path is added here; the loader's message is
        // passed on as it is.
        return "cannot draw the sheet of '" + bmfPath + "': " + *problem;
    }
    return WriteProofSheetPng(sheet, pngPath);
}
