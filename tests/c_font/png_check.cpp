// Decodes the example's PNG: two lines of text, one from the compiled-in
// font (top half) and one from the BMF file (bottom half), each with ink.
#include <cstdio>

#define STBI_NO_THREAD_LOCALS
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

int main(int argc, char** argv) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = argc == 2 ? stbi_load(argv[1], &width, &height, &channels, 1) : nullptr;
    if (pixels == nullptr) {
        std::printf("cannot decode the PNG\n");
        return 1;
    }
    long top = 0, bottom = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            (y < height / 2 ? top : bottom) += pixels[y * width + x] > 128 ? 1 : 0;
        }
    }
    stbi_image_free(pixels);
    std::printf("%d x %d, %ld inked pixels above the middle, %ld below\n", width, height, top, bottom);
    return width > 100 && top > 100 && bottom > 100 ? 0 : 1;
}
