// The FreeType of this build (the system's natively, the cross-built one under
// Wine) opens a real TrueType font and renders a glyph.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

const std::string kDejaVuSans = std::string(QUILLOR_SYSTEM_FONT_DIR) + "/truetype/dejavu/DejaVuSans.ttf";

TEST(FreeTypeSmoke, OpensDejaVuSansAndRendersA) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans.c_str(), 0, &face), 0) << kDejaVuSans;
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_STREQ(face->style_name, "Book");
    EXPECT_EQ(face->num_faces, 1);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 72, 72), 0);
    FT_UInt index = FT_Get_Char_Index(face, 'A');
    ASSERT_NE(index, 0u);
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_DEFAULT), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    EXPECT_EQ(face->glyph->bitmap.pixel_mode, FT_PIXEL_MODE_GRAY);
    EXPECT_GT(face->glyph->bitmap.width, 0u);
    EXPECT_GT(face->glyph->bitmap.rows, 0u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(FreeTypeSmoke, OpensGzippedPcfFont) {
    // Needs the bundled zlib of the Windows build and the PCF driver.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    const std::string path = std::string(QUILLOR_SYSTEM_FONT_DIR) + "/X11/misc/6x13.pcf.gz";
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
    EXPECT_FALSE(FT_IS_SCALABLE(face));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
