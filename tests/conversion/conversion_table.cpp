// Converts a fixed table of real fonts, sizes and resolutions into the folder
// named on the command line, one file each, named after its case. Both builds
// run it; a native test then compares the Windows files with the native ones
// byte for byte. Exit 1 when a conversion did not write its file.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bmf_export.h"

namespace {

class PrintingLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};

struct Font {
    const char* Name;
    const char* Path;  // under the system's font folder
    int FaceIndex;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: conversion_table FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);

    const std::string fonts = QUILLOR_SYSTEM_FONT_DIR;
    const Font table[] = {
        {"DejaVuSans", "/truetype/dejavu/DejaVuSans.ttf", 0},
        {"DejaVuSerif", "/truetype/dejavu/DejaVuSerif.ttf", 0},
        {"DejaVuSansMono", "/truetype/dejavu/DejaVuSansMono.ttf", 0},
        {"DejaVuSerifBold", "/truetype/dejavu/DejaVuSerif-Bold.ttf", 0},
        {"LiberationSans", "/truetype/liberation2/LiberationSans-Regular.ttf", 0},
        {"LiberationSerifItalic", "/truetype/liberation2/LiberationSerif-Italic.ttf", 0},
        {"WenQuanYiMicroHeiMono", "/truetype/wqy/wqy-microhei.ttc", 1},
    };
    // 48 and 128 points are where the x87 build once differed; 17.5 is a height
    // that is not whole points.
    const int heights[] = {8 * 64, 12 * 64, 1120, 48 * 64, 128 * 64, 200 * 64, 255 * 64};
    const int resolutions[] = {72, 96};
    int failed = 0;
    std::unique_ptr<BmfImage> image(new BmfImage());
    for (const Font& font : table) {
        FontState state;
        PrintingLog log;
        LoadFontFace(state, (fonts + font.Path).c_str(), font.FaceIndex, log);
        for (int dpi : resolutions) {
            for (int height : heights) {
                const std::string name =
                    std::string(font.Name) + "-" + std::to_string(height) + "-" + std::to_string(dpi) + ".bmf";
                BmfConversionRequest request;
                request.Height = height;
                request.Dpi = dpi;
                log.Messages.clear();
                if (!ConvertFontToBmf(state, request, (folder / name).string().c_str(), *image, log).Written) {
                    ++failed;
                    std::fprintf(stderr, "%s: not written\n", name.c_str());
                    for (const std::string& message : log.Messages) {
                        std::fprintf(stderr, "  %s\n", message.c_str());
                    }
                }
            }
        }
    }
    return failed == 0 ? 0 : 1;
}
