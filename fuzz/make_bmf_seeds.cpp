// Writes the reader fuzzer's seeds: real converter output from the given
// fonts at a few sizes, so that the fuzzer starts from valid files.
#include <cstdio>
#include <string>

#include "bmf_export.h"
#include "font_face.h"

namespace {

class QuietLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_bmf_seeds OUTPUT_FOLDER FONT...\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        FontState font;
        QuietLog log;
        LoadFontFace(font, argv[i], 0, log);
        const int heights[] = {5 * 64, 9 * 64, 13 * 64};
        for (int height : heights) {
            const std::string out = folder + "/seed-" + std::to_string(i) + "-" + std::to_string(height / 64) + ".bmf";
            ConvertFontToBmf(font, height, 72, out.c_str(), log);
            if (std::FILE* file = std::fopen(out.c_str(), "rb")) {
                std::fclose(file);
                ++written;
            }
        }
    }
    return written > 0 ? 0 : 1;
}
