// Where the reader draws what the converter wrote: at every size from 1 to
// 255 points, each glyph in the file is placed by the project's reader exactly
// where FreeType places it (bitmap_left, bitmap_top, the rounded advance), and
// each glyph FreeType renders within the format's 255 pixels that the file
// lacks is named in the log. Native only: a few thousand conversions.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "bmf_export.h"
#include "bmf_reader.h"
#include "conversion_test_support.h"

namespace {

using quillor_test::CapturingLog;

const char kMisplacedPart[] = "too far above or below the other glyphs for a BMF file to place it";

struct PlacementCase {
    const char* Name;
    std::string Path;
    int FaceIndex;
    int Dpi;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.Name; }

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

// FreeType's own placement of one code, as the format rounds it.
struct Reference {
    bool Rendered = false;
    int Left = 0, Top = 0, Advance = 0;
    unsigned Width = 0, Rows = 0;
};

Reference Render(FT_Face face, int code) {
    Reference r;
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return r;
    }
    const FT_GlyphSlot slot = face->glyph;
    r.Rendered = true;
    r.Left = slot->bitmap_left;
    r.Top = slot->bitmap_top;
    r.Advance = static_cast<int>((slot->advance.x + 63) / 64);
    r.Width = slot->bitmap.width;
    r.Rows = slot->bitmap.rows;
    return r;
}

TEST_P(PlacementTest, ReaderPlacesEveryWrittenGlyphWhereFreeTypeDoes) {
    const PlacementCase& c = GetParam();
    FontState font;
    CapturingLog loadLog;
    LoadFontFace(font, c.Path.c_str(), c.FaceIndex, loadLog);
    ASSERT_TRUE(font.FaceReady) << c.Path;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, c.Path.c_str(), c.FaceIndex, &face), 0);
    std::unique_ptr<BmfImage> image(new BmfImage());
    std::unique_ptr<bmf_font> read(new bmf_font());
    int leftOut = 0;
    for (int points = 1; points <= 255; ++points) {
        SCOPED_TRACE(std::to_string(points) + " pt");
        CapturingLog log;
        BmfConversionRequest request;
        request.Height = points * 64;
        request.Dpi = c.Dpi;
        const BmfConversionResult result = ConvertFontToBmf(font, request, nullptr, *image, log);
        ASSERT_TRUE(result.Rendered);
        const std::vector<std::uint8_t> bytes = EncodeBmfImage(*image);
        bmf_error error;
        ASSERT_EQ(bmf_parse(read.get(), bytes.data(), bytes.size(), &error), BMF_OK);
        ASSERT_EQ(read->glyph_count, result.GlyphCount);

        std::set<int> named;
        for (const std::string& message : log.Messages) {
            int code = -1;
            ASSERT_EQ(std::sscanf(message.c_str(), "Error rendering glyph #%d", &code), 1) << message;
            named.insert(code);
            if (message.find(kMisplacedPart) != std::string::npos) {
                ++leftOut;
            }
        }
        // Up to this size every glyph of these fonts fits the format as it is:
        // nothing is left out for its place, and the files are today's.
        if (points * c.Dpi <= 150 * 72) {
            EXPECT_EQ(leftOut, 0);
        }

        ASSERT_EQ(FT_Set_Char_Size(face, 0, request.Height, c.Dpi, c.Dpi), 0);
        Reference reference[256];
        int minLeft = 0;
        for (int i = 0; i < read->glyph_count; ++i) {
            const int code = read->glyphs[i].code;
            reference[code] = Render(face, code);
            ASSERT_TRUE(reference[code].Rendered) << code;
            minLeft = std::min(minLeft, reference[code].Left);
        }
        for (int i = 0; i < read->glyph_count; ++i) {
            const bmf_glyph& glyph = read->glyphs[i];
            const Reference& want = reference[glyph.code];
            SCOPED_TRACE("code " + std::to_string(glyph.code));
            EXPECT_EQ(glyph.advance, want.Advance);
            // A glyph without ink is drawn nowhere; its rows and column say nothing.
            if (glyph.width > 0 && glyph.rows > 0) {
                EXPECT_EQ(glyph.rise, want.Top);
                EXPECT_EQ(glyph.left + minLeft, want.Left);
            }
        }
        // What the file lacks but FreeType renders within the format's limits was named.
        for (int code = 0; code < 256; ++code) {
            if (read->index[code] >= 0) {
                continue;
            }
            const Reference r = Render(face, code);
            if (r.Rendered && r.Width <= 255 && r.Rows <= 255) {
                EXPECT_EQ(named.count(code), 1u) << "code " << code << " left out without a word";
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

const std::string kDejaVu = quillor_test::kFontDir + "/truetype/dejavu/";
const std::string kLiberation = quillor_test::kFontDir + "/truetype/liberation2/";

INSTANTIATE_TEST_SUITE_P(
    Fonts, PlacementTest,
    testing::Values(PlacementCase{"DejaVuSans72dpi", kDejaVu + "DejaVuSans.ttf", 0, 72},
                    PlacementCase{"DejaVuSans96dpi", kDejaVu + "DejaVuSans.ttf", 0, 96},
                    PlacementCase{"DejaVuSerif72dpi", kDejaVu + "DejaVuSerif.ttf", 0, 72},
                    PlacementCase{"DejaVuSerif96dpi", kDejaVu + "DejaVuSerif.ttf", 0, 96},
                    PlacementCase{"DejaVuSansMono72dpi", kDejaVu + "DejaVuSansMono.ttf", 0, 72},
                    PlacementCase{"DejaVuSansMono96dpi", kDejaVu + "DejaVuSansMono.ttf", 0, 96},
                    PlacementCase{"LiberationSans72dpi", kLiberation + "LiberationSans-Regular.ttf", 0, 72},
                    PlacementCase{"LiberationSerif96dpi", kLiberation + "LiberationSerif-Regular.ttf", 0, 96},
                    PlacementCase{"WenQuanYi72dpi", quillor_test::kWqyCollection, 0, 72},
                    PlacementCase{"WenQuanYi96dpi", quillor_test::kWqyCollection, 0, 96}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.Name); });

}  // namespace
