// The conversion of a real font beside FreeType's own single load and render
// of the same glyphs: the ratio is the cost of the project's own code, the
// coverage copy and the file. And a batch of sizes as quillorc converts it,
// on one job and on one job per core: the wall-time ratio is the speed-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bmf_export.h"
#include "conversion_jobs.h"
#include "font_face.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CountingLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override { ++Count; }
    int Count = 0;
};

// In memory where the system has it: the figures are of the program, not of
// a disk that ext4 flushes when a file is replaced by a rename.
std::string g_folder;

void RemoveFolder() {
    std::remove((g_folder + "/out.bmf").c_str());
    rmdir(g_folder.c_str());
}

constexpr int kBatchSizes = 24;

std::string OutputPath(const std::string& name = "out.bmf") {
    static const bool made = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string folder = std::string(base) + "/quillor-bench-XXXXXX";
            if (mkdtemp(&folder[0]) != nullptr) {
                g_folder = folder;
                std::atexit(RemoveFolder);
                return true;
            }
        }
        std::abort();
    }();
    (void)made;
    return g_folder + "/" + name;
}

void RemoveBatch() {
    for (int i = 0; i < kBatchSizes; ++i) {
        std::remove(OutputPath("batch" + std::to_string(i) + ".bmf").c_str());
    }
}

void OpenFace(FontState& font, benchmark::State& state) {
    CountingLog log;
    LoadFontFace(font, kFont, 0, log);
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

// The core's entry as quillorc calls it: one image kept from one conversion
// to the next, so that its pixel arrays are not fresh memory each time.
void BM_ConvertEntryReusedImage(benchmark::State& state) {
    FontState font;
    OpenFace(font, state);
    BmfConversionRequest request;
    request.Height = static_cast<int>(state.range(0)) * 64;
    const std::string out = OutputPath();
    std::unique_ptr<BmfImage> image(new BmfImage());
    for (auto _ : state) {
        CountingLog log;
        benchmark::DoNotOptimize(ConvertFontToBmf(font, request, out.c_str(), *image, log).Written);
    }
    std::remove(out.c_str());
}

// The two fonts found by fuzzing whose huge outlines once took seconds each.
void BM_FuzzCase(benchmark::State& state) {
    const std::string path = std::string(QUILLOR_FUZZ_CASE_DIR) + (state.range(0) == 1 ? "/slow-raster-1.ttf"
                                                                                         : "/slow-raster-2.ttf");
    FontState font;
    CountingLog loadLog;
    LoadFontFace(font, path.c_str(), 0, loadLog);
    const std::string out = OutputPath();
    for (auto _ : state) {
        CountingLog log;
        benchmark::DoNotOptimize(ConvertFontToBmf(font, 768, 72, out.c_str(), log));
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

// FreeType on its own: the face opened by FreeType itself (it maps the file),
// each glyph loaded and rendered once.
void BM_FreeTypeLoadRenderOnce(benchmark::State& state) {
    FontState font;
    OpenFace(font, state);
    const int height = static_cast<int>(state.range(0)) * 64;
    FT_Face face = nullptr;
    if (FT_New_Face(font.Library, kFont, 0, &face) != 0) {
        state.SkipWithError("FreeType cannot open DejaVuSans.ttf");
        return;
    }
    for (auto _ : state) {
        FT_Set_Char_Size(face, 0, height, 72, 72);
        for (FT_ULong code = 0; code < 256; ++code) {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    FT_Done_Face(face);
}

// 24 sizes from 8 to 255 points, one file each, with state.range(0) jobs.
void BM_Batch24Sizes(benchmark::State& state) {
    std::vector<ConversionRequest> requests;
    for (int i = 0; i < kBatchSizes; ++i) {
        ConversionRequest request;
        request.FontPath = kFont;
        request.Height = (8 + (255 - 8) * i / (kBatchSizes - 1)) * 64;
        request.OutputPath = OutputPath("batch" + std::to_string(i) + ".bmf");
        requests.push_back(request);
    }
    const BmfRenderOptions options;
    for (auto _ : state) {
        const std::vector<ConversionOutcome> outcomes =
            RunConversions(requests, options, static_cast<int>(state.range(0)));
        if (!outcomes.back().Written) {
            state.SkipWithError("a file of the batch was not written");
        }
    }
    RemoveBatch();
}

int Cores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace

BENCHMARK(BM_FreeTypeLoadRenderOnce)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBmfImage)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFontToBmf)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertEntryReusedImage)->Arg(12)->Arg(48)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzCase)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch24Sizes)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(Cores())->ArgName("jobs")->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
