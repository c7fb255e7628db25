// The rendering choices beyond the dialog's: which character a code stands
// for, hinting, monochrome; and images rendered again into the same record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bmf_export.h"
#include "conversion_test_support.h"

namespace {

using quillor_test::CapturingLog;

// The image sits behind a pointer, so returning a Rendered by value moves only that pointer.
struct Rendered {
    std::unique_ptr<BmfImage> Image{new BmfImage()};
    std::vector<std::string> Log;
};

class RenderOptionsTest : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test renders from a face that
    // failed to load.
    void SetUp() override {
        CapturingLog log;
        LoadFontFace(font_, quillor_test::kDejaVuSans.c_str(), 0, log);
        ASSERT_TRUE(font_.FaceReady);
    }

    // Heights are in 64ths of a point. At 72 dpi a point is a pixel, so 768 gives 12 pixels per em
    // and 1536 gives 24. A failed render is recorded but the result is still returned, so the
    // caller's own checks go on.
    Rendered Render(int height, const BmfRenderOptions& options) {
        Rendered result;
        CapturingLog log;
        EXPECT_TRUE(RenderBmfImage(font_, height, 72, options, *result.Image, log));
        result.Log = log.Messages;
        return result;
    }

    // FreeType's own rendering of a character with the same choices, as packed coverage.
    std::vector<std::uint8_t> Direct(FT_ULong character, int height, FT_Int32 loadFlags, FT_Render_Mode mode) {
        // This is the face font_ holds, so the lookup uses the charmap that loading left selected.
        // The size set here stays on the face until the next call that sets one.
        FT_Face face = font_.Face;
        std::vector<std::uint8_t> pixels;
        if (FT_Set_Char_Size(face, 0, height, 72, 72) != 0 ||
            FT_Load_Glyph(face, FT_Get_Char_Index(face, character), loadFlags) != 0 ||
            FT_Render_Glyph(face->glyph, mode) != 0) {
            ADD_FAILURE() << "FreeType could not render " << character;
            return pixels;
        }
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            // Rows are stepped by pitch, which can exceed the width in bytes. The cast keeps the
            // product signed; unsigned arithmetic would wrap a negative pitch.
            const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
                // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10
                // reads byte 1 shifted right by 5. Set bits become 255, so both modes compare as
                // one byte per pixel.
                pixels.push_back(mono ? (((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0) : row[x]);
            }
        }
        return pixels;
    }

    FontState font_;
};

std::vector<std::uint8_t> Pixels(const BmfImage& image, int code) {
    // A code that was left out has a null pointer and size 0, which gives an empty vector.
    const GlyphBitmap& bitmap = image.Bitmaps[code];
    return std::vector<std::uint8_t>(bitmap.Pixels, bitmap.Pixels + bitmap.Size);
}

void ExpectSameImage(const BmfImage& got, const BmfImage& want) {
    EXPECT_EQ(std::memcmp(&got.Header, &want.Header, sizeof got.Header), 0);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        SCOPED_TRACE(code);
        // A mismatch ends the comparison, because the metrics and pixels below mean something only
        // when both images have the code.
        ASSERT_EQ(got.Available[code], want.Available[code]);
        if (!want.Available[code]) {
            continue;
        }
        EXPECT_EQ(std::memcmp(&got.Metrics[code], &want.Metrics[code], sizeof got.Metrics[code]), 0);
        EXPECT_EQ(got.Bitmaps[code].Width, want.Bitmaps[code].Width);
        EXPECT_EQ(got.Bitmaps[code].Rows, want.Bitmaps[code].Rows);
        EXPECT_EQ(Pixels(got, code), Pixels(want, code));
    }
}

TEST_F(RenderOptionsTest, EachCodeIsTheGlyphOfItsCharacter) {
    const int a = 'A', b = 'B', c = 'C';  // codes as indexes (a char index draws a warning)
    BmfRenderOptions options;
    options.Characters[a] = 0x0410;  // CYRILLIC CAPITAL LETTER A
    // The entry is indexed by code and holds the character to draw, so code B must show the C
    // shape while its record still says B.
    options.Characters[b] = 'C';
    const Rendered swapped = Render(1536, options);
    const Rendered dialog = Render(1536, BmfRenderOptions());
    EXPECT_EQ(Pixels(*swapped.Image, 'A'), Direct(0x0410, 1536, FT_LOAD_DEFAULT, FT_RENDER_MODE_NORMAL));
    EXPECT_EQ(Pixels(*swapped.Image, 'B'), Pixels(*dialog.Image, 'C'));
    EXPECT_EQ(swapped.Image->Metrics[b].Code, 'B');
    EXPECT_EQ(swapped.Image->Metrics[b].Advance, dialog.Image->Metrics[c].Advance);
    // D was not remapped, so its entry must still give the default glyph.
    EXPECT_EQ(Pixels(*swapped.Image, 'D'), Pixels(*dialog.Image, 'D'));
}

TEST_F(RenderOptionsTest, CodesWithoutACharacterAreUnavailable) {
    BmfRenderOptions options;
    for (int code = 0; code < kBmfCodeCount; ++code) {
        // Only the ten digit codes keep their default character, which is where the glyph count of
        // 10 below comes from.
        if (code < '0' || code > '9') {
            options.Characters[code] = kBmfNoCharacter;
        }
    }
    const Rendered digits = Render(768, options);
    // A code deliberately given no character is not a rendering error, so nothing may be logged
    // for it.
    EXPECT_TRUE(digits.Log.empty());
    for (int code = 0; code < kBmfCodeCount; ++code) {
        EXPECT_EQ(digits.Image->Available[code], code >= '0' && code <= '9') << code;
    }
    EXPECT_EQ(digits.Image->Header.GlyphCount, 10);
}

TEST_F(RenderOptionsTest, HintingAndMonochromeAreFreeTypesOwn) {
    // Each row pairs the converter's options with the FreeType flags and mode that must give the
    // same pixels. Plain mono keeps the default load flags, so only the rasterizing changes, not
    // the hinting.
    struct Case { const char* Name; BmfHinting Hinting; bool Mono; FT_Int32 Flags; FT_Render_Mode Mode; } cases[] = {
        {"light", BmfHinting::Light, false, FT_LOAD_TARGET_LIGHT, FT_RENDER_MODE_NORMAL},
        {"none", BmfHinting::None, false, FT_LOAD_NO_HINTING, FT_RENDER_MODE_NORMAL},
        {"mono", BmfHinting::Default, true, FT_LOAD_DEFAULT, FT_RENDER_MODE_MONO},
        {"mono unhinted", BmfHinting::None, true, FT_LOAD_NO_HINTING, FT_RENDER_MODE_MONO},
    };
    const Rendered dialog = Render(768, BmfRenderOptions());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BmfRenderOptions options;
        options.Hinting = c.Hinting;
        options.Mono = c.Mono;
        const Rendered rendered = Render(768, options);
        // One-bit rows are what was asked for: no message about their pitch.
        EXPECT_TRUE(rendered.Log.empty());
        bool anyDiffers = false;
        for (int code : {int('a'), int('g'), int('W'), int('@'), 0xE9}) {
            SCOPED_TRACE(code);
            ASSERT_TRUE(rendered.Image->Available[code]);
            // The code is passed to Direct as the character itself, which holds because these
            // options leave the character table at its defaults.
            EXPECT_EQ(Pixels(*rendered.Image, code), Direct(static_cast<FT_ULong>(code), 768, c.Flags, c.Mode));
            // At least one of the five glyphs must differ from the default rendering; otherwise a
            // sample on which the option has no visible effect would pass unnoticed.
            anyDiffers = anyDiffers || Pixels(*rendered.Image, code) != Pixels(*dialog.Image, code);
        }
        EXPECT_TRUE(anyDiffers);
    }
}

TEST_F(RenderOptionsTest, RenderingAgainIntoTheSameImageGivesWhatAFreshOneGets) {
    // Large, then small (arrays kept and partly used), then large again.
    const BmfRenderOptions options;
    BmfImage reused;
    CapturingLog log;
    for (int height : {48 * 64, 12 * 64, 48 * 64, 30 * 64}) {
        SCOPED_TRACE(height);
        ASSERT_TRUE(RenderBmfImage(font_, height, 72, options, reused, log));
        const Rendered fresh = Render(height, options);
        ExpectSameImage(reused, *fresh.Image);
    }
    // A code that is left out keeps no pixels from before.
    BmfRenderOptions none;
    // With every code left out, the render must still succeed and must clear what the 30 point
    // pass stored.
    for (std::uint32_t& character : none.Characters) {
        character = kBmfNoCharacter;
    }
    ASSERT_TRUE(RenderBmfImage(font_, 768, 72, none, reused, log));
    for (const GlyphBitmap& bitmap : reused.Bitmaps) {
        EXPECT_EQ(bitmap.Pixels, nullptr);
        EXPECT_EQ(bitmap.Size, 0u);
    }
}

}  // namespace
