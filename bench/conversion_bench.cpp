// The conversion of a real font beside FreeType's own load and render of the
// same glyphs done twice (as the conversion does): the ratio is the cost of
// the project's own code, the coverage copy and the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "bmf_export.h"
#include "font_face.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CountingLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override { ++Count; }
    int Count = 0;
};

char g_folder[] = "/tmp/quillor-bench-XXXXXX";

void RemoveFolder() {
    std::remove((std::string(g_folder) + "/out.bmf").c_str());
    rmdir(g_folder);
}

std::string OutputPath() {
    static const bool made = [] {
        if (mkdtemp(g_folder) == nullptr) {
            std::abort();
        }
        std::atexit(RemoveFolder);
        return true;
    }();
    (void)made;
    return std::string(g_folder) + "/out.bmf";
}

void OpenFace(FontState& font, benchmark::State& state) {
    CountingLog log;
    int loaded = -1;
    LoadFontFace(font, kFont, 0, loaded, log);
    if (!font.FaceReady) {
        state.SkipWithError("cannot open DejaVuSans.ttf");
    }
}

void BM_ConvertFontToBmf(benchmark::State& state) {
    FontState font;
    OpenFace(font, state);
    const int height = static_cast<int>(state.range(0)) * 64;
    const std::string out = OutputPath();
    for (auto _ : state) {
        CountingLog log;
        ConvertFontToBmf(font, height, 72, out.c_str(), log);
        benchmark::DoNotOptimize(log.Count);
    }
    std::remove(out.c_str());
}

void BM_RenderBmfImage(benchmark::State& state) {
    FontState font;
    OpenFace(font, state);
    const int height = static_cast<int>(state.range(0)) * 64;
    std::unique_ptr<BmfImage> image(new BmfImage());
    for (auto _ : state) {
        CountingLog log;
        benchmark::DoNotOptimize(RenderBmfImage(font, height, 72, *image, log));
    }
}

void BM_FreeTypeLoadRenderTwice(benchmark::State& state) {
    FontState font;
    OpenFace(font, state);
    const int height = static_cast<int>(state.range(0)) * 64;
    FT_Face face = font.Face;
    for (auto _ : state) {
        FT_Set_Char_Size(face, 0, height, 72, 72);
        for (int pass = 0; pass < 2; ++pass) {
            for (FT_ULong code = 0; code < 256; ++code) {
                const FT_UInt index = FT_Get_Char_Index(face, code);
                if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
                    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
                }
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_FreeTypeLoadRenderTwice)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBmfImage)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFontToBmf)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
