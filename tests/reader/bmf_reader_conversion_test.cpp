// The reader on the converter's own files: it must accept them, agree with
// the test suite's independent reader byte for byte, and recover from the
// wrapped bytes what FreeType rendered.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "bmf_export.h"
#include "bmf_reader.h"
#include "conversion_test_support.h"
#include "font_face.h"
#include "reader_test_support.h"

namespace {

using quillor_test::ExpectSameAsTestReader;

// Height is in 1/64 point, as FreeType takes it: 768 is 12 points, and 48 * 64 at 96 dpi comes to
// 64 pixels per em.
struct ConversionCase {
    const char* Name;
    std::string Path;
    int Height, Dpi;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.Name; }

class ReaderOnConversionTest : public testing::TestWithParam<ConversionCase> {};

// Rises and advances as FreeType gave them, before the file wrapped them.
TEST_P(ReaderOnConversionTest, RecoversWhatFreeTypeRendered) {
    const ConversionCase& c = GetParam();
    quillor_test::TempFolder folder;
    const std::string out = folder.File("font.bmf");
    FontState state;
    quillor_test::CapturingLog log;
    LoadFontFace(state, c.Path.c_str(), 0, log);
    ConvertFontToBmf(state, c.Height, c.Dpi, out.c_str(), log);
    const std::vector<std::uint8_t> bytes = quillor_test::ReadBytes(out);
    ExpectSameAsTestReader(bytes);

    bmf_font font;
    bmf_error error;
    ASSERT_EQ(bmf_parse(&font, bytes.data(), bytes.size(), &error), BMF_OK);
    // Keeps a nearly empty font from passing, for which the loop below would check next to
    // nothing.
    ASSERT_GT(font.glyph_count, 90);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, c.Path.c_str(), 0, &face), 0);
    // A width of 0 means the same as the height. Size and resolution must match the conversion's,
    // or the metrics compared below would belong to another rendering.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, c.Height, static_cast<FT_UInt>(c.Dpi), static_cast<FT_UInt>(c.Dpi)), 0);
    int highest = INT_MIN, lowest = INT_MAX;
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        SCOPED_TRACE("code " + std::to_string(g.code));
        // Each load overwrites face->glyph, so a glyph is compared before the next one is loaded.
        // bitmap_top describes the bitmap, so it is read only after rendering.
        ASSERT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, g.code), FT_LOAD_DEFAULT), 0);
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
        // Rounds 26.6 fixed point up to whole pixels: 513 gives 576 / 64 = 9, while 512 gives 575
        // / 64 = 8.
        EXPECT_EQ(g.advance, (face->glyph->advance.x + 63) / 64);
        if (g.width > 0 && g.rows > 0) {
            EXPECT_EQ(g.rise, face->glyph->bitmap_top);
            highest = std::max(highest, face->glyph->bitmap_top);
            // The top row is one of the rows, hence the + 1: a top of 2 with 3 rows ends at row 0.
            // Glyphs without ink take no part in either extreme.
            lowest = std::min(lowest, face->glyph->bitmap_top - static_cast<int>(g.rows) + 1);
        }
    }
    EXPECT_EQ(font.baseline, highest);
    EXPECT_EQ(font.lowest_row, lowest);
    EXPECT_EQ(font.line_advance, highest - lowest + 1);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// At 200 points and 72 dpi an em is 200 pixels, close to the 255 that a byte can hold, so the
// large cases can bring in values that wrap.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ReaderOnConversionTest,
    testing::Values(ConversionCase{"DejaVuSans12pt", quillor_test::kDejaVuSans, 768, 72},
                    ConversionCase{"DejaVuSans48ptAt96dpi", quillor_test::kDejaVuSans, 48 * 64, 96},
                    ConversionCase{"DejaVuSans100pt", quillor_test::kDejaVuSans, 100 * 64, 72},
                    ConversionCase{"DejaVuSerifBold150pt", quillor_test::kDejaVuSerifBold, 150 * 64, 72},
                    ConversionCase{"DejaVuSerifBold200pt", quillor_test::kDejaVuSerifBold, 200 * 64, 72},
                    ConversionCase{"FixedPcf13px", quillor_test::kFixedPcf, 13 * 64, 72}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.Name); });

}  // namespace
