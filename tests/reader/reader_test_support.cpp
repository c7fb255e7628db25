/*
 * Runs two readers, bmf_parse and DecodeBmf, over the same bytes and demands the same outcome. The
 * verdicts are compared first; a file that both reject ends the comparison there. For an accepted
 * file the header fields come next, then the glyphs pairwise in stored order, with their pixels,
 * and last a sweep over the whole code range.
 */
#include "reader_test_support.h"

#include <string>

#include <gtest/gtest.h>

#include "bmf_reader.h"
#include "conversion_test_support.h"

namespace quillor_test {

void ExpectSameAsTestReader(const std::vector<std::uint8_t>& bytes) {
    BmfFile expected;
    const std::string why = DecodeBmf(bytes, expected);
    bmf_font font;
    bmf_error error;
    const bmf_result result = bmf_parse(&font, bytes.data(), bytes.size(), &error);
    char text[BMF_ERROR_TEXT_SIZE];
    // An empty reason from DecodeBmf means it accepted the bytes, so this holds when both accept
    // or both reject.
    ASSERT_EQ(result == BMF_OK, why.empty()) << "reader: " << bmf_format_error(&error, text, sizeof text)
                                             << "; test reader: " << why;
    if (result != BMF_OK) {
        return;
    }
    EXPECT_EQ(font.count_byte, expected.GlyphCount);
    EXPECT_EQ(font.line_height, expected.LineHeight);
    EXPECT_EQ(font.ascent, expected.Ascent);
    EXPECT_EQ(font.descent, expected.Descent);
    ASSERT_EQ(static_cast<std::size_t>(font.glyph_count), expected.Glyphs.size());
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        const BmfRecord& r = expected.Glyphs[static_cast<std::size_t>(i)];
        SCOPED_TRACE("code " + std::to_string(r.Code));
        EXPECT_EQ(g.code, r.Code);
        // Compares addresses, not contents: two records with the same code could not both pass.
        EXPECT_EQ(bmf_find(&font, r.Code), &g);
        EXPECT_EQ(g.advance_byte, r.Advance);
        EXPECT_EQ(g.left, r.Left);
        EXPECT_EQ(g.top, r.Top);
        EXPECT_EQ(g.right, r.Right);
        EXPECT_EQ(g.bottom, r.Bottom);
        EXPECT_EQ(g.width, r.Width);
        EXPECT_EQ(g.rows, r.Rows);
        const std::size_t size = static_cast<std::size_t>(g.width) * g.rows;
        const std::vector<std::uint8_t> pixels =
            g.pixels ? std::vector<std::uint8_t>(g.pixels, g.pixels + size) : std::vector<std::uint8_t>();
        EXPECT_EQ(pixels, r.Pixels);
    }
    int present = 0;
    for (int code = 0; code < BMF_CODE_COUNT; ++code) {
        present += bmf_find(&font, code) != nullptr;
    }
    // The sweep catches lookups that succeed for a code no record has.
    EXPECT_EQ(present, font.glyph_count);
}

}  // namespace quillor_test
