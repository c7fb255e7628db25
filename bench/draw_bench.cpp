// The reader's drawing beside a plain row copy of the same glyphs (memcpy of
// each glyph row that shows into the image, nothing blended): the ratio is
// the cost of the blending, the clipping and the look-ups. DejaVu Sans at 12
// and 48 points, 72 DPI: through bmf_draw (8-bit gray, by maximum), through
// bmf_draw_to into each target format, and at 1 bit per pixel as a C font.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "bmf_reader.h"
#include "c_font_writer.h"
#include "font_face.h"

namespace {

// FontAt opens this fixed path and aborts the program when the face does not load, so the font has
// to be installed where the benchmark runs.
const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kText[] = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
// Each drawing benchmark uses an image of this size. The width is a multiple of 8, so a row at 1
// bit per pixel fills exactly 250 bytes.
constexpr int kWidth = 2000, kHeight = 80;

class NoLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override {}
};

struct Font {
    std::vector<std::uint8_t> File;
    std::unique_ptr<bmf_font> Parsed{new bmf_font()};
    // The same glyphs packed at 1 bit per pixel, as a C font stores them.
    std::vector<std::uint8_t> Packed;
    // Indexed by the glyph's position in Parsed->glyphs, not by its character code.
    std::vector<std::size_t> PackedOffsets;
};

// Renders, encodes, parses and packs a size on its first use and keeps it for the rest of the
// process. The benchmarks call it ahead of their timed loops, so this work is not in the figures.
// There are just two slots, one for 12 points and one for the other size; a third size would be
// handed whatever the second slot already holds.
const Font& FontAt(int points) {
    static std::unique_ptr<Font> fonts[2];
    std::unique_ptr<Font>& font = fonts[points == 12 ? 0 : 1];
    if (!font) {
        font.reset(new Font());
        FontState state;
        NoLog log;
        int loaded = -1;
        LoadFontFace(state, kFont, 0, loaded, log);
        std::unique_ptr<BmfImage> image(new BmfImage());
        // The height is in 64ths of a point, so 12 points become 768.
        if (!state.FaceReady || !RenderBmfImage(state, points * 64, 72, *image, log)) std::abort();
        font->File = EncodeBmfImage(*image);
        bmf_error error;
        if (bmf_parse(font->Parsed.get(), font->File.data(), font->File.size(), &error) != BMF_OK) std::abort();
        for (int i = 0; i < font->Parsed->glyph_count; ++i) {
            const bmf_glyph& glyph = font->Parsed->glyphs[i];
            // Taken before the glyph's bits are added, so it is the index of its first byte. Each
            // glyph starts on a fresh byte.
            font->PackedOffsets.push_back(font->Packed.size());
            unsigned byte = 0;
            int used = 0;
            for (int p = 0; p < glyph.width * glyph.rows; ++p) {
                // Coverage of 128 or more sets the bit, with the first pixel in the highest bit.
                // Bits run on from one row to the next without padding: a glyph 10 wide and 3 high
                // takes 30 bits, or 4 bytes, the last two bits staying 0.
                byte |= (glyph.pixels[p] >= 128 ? 1u : 0u) << (7 - used);
                if (++used == 8) {
                    font->Packed.push_back(static_cast<std::uint8_t>(byte));
                    byte = 0;
                    used = 0;
                }
            }
            if (used > 0) font->Packed.push_back(static_cast<std::uint8_t>(byte));
        }
    }
    return *font;
}

// Two rows lower than the font's own baseline; the benchmarks share it so that they draw at the
// same height.
int Baseline(const Font& font) { return font.Parsed->baseline + 2; }

// The yardstick does no clipping at all: the text at the chosen size has to fit within kWidth by
// kHeight, so a longer text or a larger size needs a larger image first.
void RowCopy(benchmark::State& state) {
    const Font& font = FontAt(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> image(kWidth * kHeight);
    const int baseline = Baseline(font);
    for (auto _ : state) {
        long long pen = 0;
        for (const char* p = kText; *p; ++p) {
            const bmf_glyph* glyph = bmf_find(font.Parsed.get(), static_cast<unsigned char>(*p));
            if (glyph == nullptr) continue;
            const int top = baseline - glyph->rise;
            for (int row = 0; row < glyph->rows; ++row) {
                std::memcpy(&image[(top + row) * kWidth + pen + glyph->left], glyph->pixels + row * glyph->width,
                            glyph->width);
            }
            pen += glyph->advance;
        }
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
}

// The length leaves out the terminating zero of kText. The image is not cleared between passes, so
// later passes blend over the pixels of the first.
void BmfDraw(benchmark::State& state) {
    const Font& font = FontAt(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> image(kWidth * kHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bmf_draw(font.Parsed.get(), reinterpret_cast<const unsigned char*>(kText),
                                          sizeof kText - 1, image.data(), kWidth, kHeight, kWidth, 0,
                                          Baseline(font), 255, BMF_BLEND_MAX));
        benchmark::ClobberMemory();
    }
}

void DrawTo(benchmark::State& state) {
    const Font& font = FontAt(static_cast<int>(state.range(0)));
    const bmf_target_format format = static_cast<bmf_target_format>(state.range(1));
    // Four bytes per pixel are enough for the widest format, RGBA8888; the narrower ones use only
    // the front of the buffer.
    std::vector<std::uint32_t> image(kWidth * kHeight);
    bmf_target target;
    // The stride is in bytes: 250 for MONO1, 4000 for RGB565, 8000 for RGBA8888 and 2000 for
    // GRAY8.
    const std::size_t stride = format == BMF_TARGET_MONO1 ? kWidth / 8
                               : format == BMF_TARGET_RGB565 ? kWidth * 2
                               : format == BMF_TARGET_RGBA8888 ? kWidth * 4 : kWidth;
    bmf_target_init(&target, format, image.data(), kWidth, kHeight, stride);
    // The third argument counts for GRAY8 alone; the other formats keep the blend that
    // bmf_target_init chose.
    if (format == BMF_TARGET_GRAY8 && state.range(2) != 0) target.blend = BMF_BLEND_ALPHA;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bmf_draw_to(font.Parsed.get(), &target, reinterpret_cast<const unsigned char*>(kText),
                                             sizeof kText - 1, 0, Baseline(font)));
        benchmark::ClobberMemory();
    }
}

// 1-bit glyphs into an 8-bit gray image, as a C font of --bpp 1 draws.
void PackedDraw(benchmark::State& state) {
    const Font& font = FontAt(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> image(kWidth * kHeight);
    bmf_target target;
    bmf_target_init(&target, BMF_TARGET_GRAY8, image.data(), kWidth, kHeight, kWidth);
    for (auto _ : state) {
        long long pen = 0;
        for (const char* p = kText; *p; ++p) {
            const bmf_glyph* glyph = bmf_find(font.Parsed.get(), static_cast<unsigned char>(*p));
            if (glyph == nullptr) continue;
            bmf_bitmap bitmap;
            bmf_glyph_bitmap(glyph, &bitmap);
            // The glyph's own bitmap description supplies the size and placement; only depth and
            // pixels are swapped for the packed copy. Both must change together, as the packed
            // bytes make sense only at 1 bit per pixel.
            bitmap.bpp = 1;
            bitmap.pixels = font.Packed.data() + font.PackedOffsets[static_cast<std::size_t>(glyph - font.Parsed->glyphs)];
            bmf_draw_bitmap(&target, &bitmap, pen, Baseline(font));
            pen += glyph->advance;
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(RowCopy)->Arg(12)->Arg(48)->ArgName("pt");
BENCHMARK(BmfDraw)->Arg(12)->Arg(48)->ArgName("pt");
// The arguments arrive as range(0), range(1) and range(2), in the order of these names.
BENCHMARK(DrawTo)
    ->ArgNames({"pt", "format", "alpha"})
    ->Args({12, BMF_TARGET_GRAY8, 0})->Args({48, BMF_TARGET_GRAY8, 0})
    ->Args({12, BMF_TARGET_GRAY8, 1})->Args({48, BMF_TARGET_GRAY8, 1})
    ->Args({12, BMF_TARGET_MONO1, 0})->Args({48, BMF_TARGET_MONO1, 0})
    ->Args({12, BMF_TARGET_RGB565, 0})->Args({48, BMF_TARGET_RGB565, 0})
    ->Args({12, BMF_TARGET_RGBA8888, 0})->Args({48, BMF_TARGET_RGBA8888, 0});
BENCHMARK(PackedDraw)->Arg(12)->Arg(48)->ArgName("pt");

}  // namespace

BENCHMARK_MAIN();
