// From font bytes through face loading and the whole conversion to a written
// file, which must then hold together as every reader expects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bmf_export.h"
#include "font_face.h"

namespace {

class QuietLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Last = text; }
    std::string Last;
};

char g_workFolder[] = "/tmp/quillor-fuzz-XXXXXX";

void RemoveWorkFolder() {
    std::remove((std::string(g_workFolder) + "/input.font").c_str());
    std::remove((std::string(g_workFolder) + "/output.bmf").c_str());
    rmdir(g_workFolder);
}

const char* WorkFolder() {
    static const bool made = [] {
        if (mkdtemp(g_workFolder) == nullptr) {
            std::abort();
        }
        // libFuzzer ends with exit(), so the folder goes with the run.
        std::atexit(RemoveWorkFolder);
        return true;
    }();
    (void)made;
    return g_workFolder;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        std::fclose(file);
    }
    return bytes;
}

// The sections must add up to the file exactly, records and blocks agreeing.
void CheckBmf(const std::vector<std::uint8_t>& b) {
    if (b.size() < 8 || b[0] != 'F' || b[1] != 'O' || b[2] != 'N' || b[3] != 'T') {
        std::abort();
    }
    const std::size_t count = b[4];
    std::size_t at = 8 + 6 * count;
    if (b.size() < at) {
        std::abort();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = &b[8 + 6 * i];
        if (i > 0 && r[0] <= r[-6]) {
            std::abort();
        }
        if (b.size() < at + 2) {
            std::abort();
        }
        const unsigned width = b[at], rows = b[at + 1];
        if (((r[4] - r[2]) & 0xFF) != width || ((r[5] - r[3]) & 0xFF) != rows) {
            std::abort();
        }
        at += 2 + static_cast<std::size_t>(width) * rows;
    }
    if (at != b.size()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fontPath = std::string(WorkFolder()) + "/input.font";
    const std::string outputPath = std::string(WorkFolder()) + "/output.bmf";
    if (std::FILE* file = std::fopen(fontPath.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        std::abort();
    }
    std::remove(outputPath.c_str());

    FontState font;
    QuietLog log;
    // The last byte picks the face of a collection, so that seeds keep their meaning.
    const int faceIndex = size > 0 ? data[size - 1] % 4 : 0;
    LoadFontFace(font, fontPath.c_str(), faceIndex, log);
    if (!font.FaceReady) {
        LoadFontFace(font, fontPath.c_str(), 0, log);
    }
    // A small scalable size, and 13 px for the bitmap faces that only have it.
    const int heights[] = {768, 13 * 64};
    for (int height : heights) {
        log.Last.clear();
        ConvertFontToBmf(font, height, 72, outputPath.c_str(), log);
        if (log.Last == "Done converting font.") {
            CheckBmf(ReadAll(outputPath));
        }
    }
    return 0;
}
