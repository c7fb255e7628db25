// Arbitrary bytes through the reader: parse, and for what it accepts, look up,
// measure and draw every code at positions in, across and outside an image.
// Any read outside the input or write outside the image trips the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bmf_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The sections of an accepted file add up to its size exactly.
void CheckAccepted(const bmf_font& font, const std::uint8_t* data, std::size_t size) {
    std::size_t at = BMF_HEADER_SIZE + BMF_RECORD_SIZE * static_cast<std::size_t>(font.glyph_count);
    int previous = -1;
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        Check(g.code > previous && bmf_find(&font, g.code) == &g);
        previous = g.code;
        const std::size_t pixels = static_cast<std::size_t>(g.width) * g.rows;
        Check(g.pixels == nullptr ? pixels == 0 : g.pixels == data + at + BMF_BLOCK_HEADER_SIZE);
        at += BMF_BLOCK_HEADER_SIZE + pixels;
    }
    Check(at == size);
    Check(font.line_advance >= 0 && font.baseline >= font.lowest_row - 1);
}

// The format's rules written out once more, apart from the reader: the
// reader must accept exactly the files these accept.
bool ValidByTheRules(const std::uint8_t* b, std::size_t size) {
    if (size < 8 || b[0] != 'F' || b[1] != 'O' || b[2] != 'N' || b[3] != 'T') {
        return false;
    }
    std::size_t count = b[4];
    if (count == 0 && size > 8) {
        count = 256;  // the converters that wrote all 256 codes
    }
    std::size_t at = 8 + 6 * count;
    if (size < at) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = b + 8 + 6 * i;
        if ((i > 0 && r[0] <= r[-6]) || size - at < 2 || ((r[4] - r[2]) & 0xFF) != b[at] ||
            ((r[5] - r[3]) & 0xFF) != b[at + 1]) {
            return false;
        }
        const std::size_t pixels = static_cast<std::size_t>(b[at]) * b[at + 1];
        if (size - at - 2 < pixels) {
            return false;
        }
        at += 2 + pixels;
    }
    return at == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bmf_font font;
    bmf_error error;
    const bmf_result result = bmf_parse(&font, data, size, &error);
    char text[BMF_ERROR_TEXT_SIZE];
    bmf_format_error(&error, text, sizeof text);
    Check(error.code == result);
    Check((result == BMF_OK) == ValidByTheRules(data, size));
    if (result != BMF_OK) {
        Check(error.offset <= size && font.glyph_count == 0);
        return 0;
    }
    CheckAccepted(font, data, size);

    unsigned char codes[BMF_CODE_COUNT];
    for (int c = 0; c < BMF_CODE_COUNT; ++c) {
        codes[c] = static_cast<unsigned char>(c);
    }
    bmf_extent extent;
    bmf_measure(&font, codes, sizeof codes, &extent);
    // Code 10 is a line feed, never missing, whether or not the font has a glyph for it.
    const int withoutLineFeed = font.glyph_count - (bmf_find(&font, 10) != nullptr ? 1 : 0);
    Check(extent.missing == static_cast<std::size_t>(BMF_CODE_COUNT - 1 - withoutLineFeed));
    Check(extent.lines == 2 && extent.width >= extent.advance);

    // An image with a guard band around it that must stay untouched.
    const int width = 37, height = 23, stride = 41, guard = 2 * stride;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(guard * 2 + stride * height), 0x5A);
    unsigned char* image = buffer.data() + guard;
    const int positions[][2] = {{0, font.baseline}, {-40, 10}, {30, 300}, {5, -200}, {-2147483647 - 1, 2147483647}};
    // The input's own bytes as a second string, cut so that fonts of zero advances stay quick.
    const std::size_t sample = size < 512 ? size : 512;
    for (const auto& p : positions) {
        bmf_draw(&font, codes, sizeof codes, image, width, height, stride, p[0], p[1], 255, BMF_BLEND_MAX);
        bmf_draw(&font, data, sample, image, width, height, stride, p[0], p[1], 17, BMF_BLEND_ALPHA);
    }
    for (int i = 0; i < guard; ++i) {
        const std::size_t n = static_cast<std::size_t>(i);
        Check(buffer[n] == 0x5A && buffer[buffer.size() - 1 - n] == 0x5A);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = width; x < stride; ++x) {
            Check(image[y * stride + x] == 0x5A);
        }
    }
    return 0;
}
