// Fonts compiled into a program, as any writer within the format's rules
// could make them (any depth, sizes, placements, ranges, charset table), drawn
// into every target format with any clip and pen, from codes and from
// arbitrary bytes read as UTF-8. Each image has guard bytes around it, so
// that a write outside it is caught, besides by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmf_cfont.h"
#include "bmf_reader.h"

namespace {

// Unlike assert, this still works when NDEBUG is defined, and libFuzzer reports the abort as a
// crash of the current input.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Hands out the input front to back. Past the end Byte gives zeros and at_ stays at size_, so the
// shortest input still describes a complete font and the subtraction in Rest cannot wrap.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The cast turns the upper half of the range negative, 0xFFFF into -1, so that pens and clips
    // also fall left of and above the image.
    int Signed16() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }
    // Does not advance at_; with nothing left, size is 0 and the pointer must not be read.
    const std::uint8_t* Rest(std::size_t& size) {
        size = size_ - at_;
        return data_ + at_;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The pixel callback for BMF_TARGET_CALLBACK: a pixel without coverage must not be reported at
// all.
void Ignore(void*, int, int, unsigned coverage) { Check(coverage >= 1 && coverage <= 255); }

}  // namespace

// The order of the reads is the input's layout: adding, removing or moving one changes what saved
// inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    static const int kDepths[] = {1, 2, 4, 8};
    const int bpp = kDepths[in.Byte() & 3];
    const int glyphCount = 1 + in.Byte() % 48;
    const int rangeCount = 1 + in.Byte() % 8;
    const bool withUnicode = (in.Byte() & 1) != 0;

    std::vector<bmf_cglyph> glyphs(static_cast<std::size_t>(glyphCount));
    std::vector<unsigned long> offsets;
    std::size_t bitmapBytes = 0;
    for (bmf_cglyph& glyph : glyphs) {
        glyph.width = in.Byte() % 40;
        glyph.rows = in.Byte() % 40;
        glyph.left = static_cast<signed char>(in.Byte());
        glyph.rise = static_cast<signed char>(in.Byte());
        glyph.advance = in.Byte();
        // Taken before the size is added, so the first glyph starts at 0. Each glyph is rounded up
        // to whole bytes: 5 x 7 pixels at 1 bpp are 35 bits, hence 5 bytes.
        offsets.push_back(bitmapBytes);
        bitmapBytes += (static_cast<std::size_t>(glyph.width) * glyph.rows * bpp + 7) / 8;
    }
    std::vector<bmf_crange> ranges(static_cast<std::size_t>(rangeCount));
    // Nothing sorts the ranges or fits them to the glyphs: they may overlap, be empty, or add up
    // to 8 * 255 = 2040 codes over at most 48 glyphs.
    for (bmf_crange& range : ranges) {
        range.first = in.Byte();
        range.count = in.Byte();
    }
    std::vector<unsigned short> unicode;
    if (withUnicode) {
        for (int i = 0; i < glyphCount; ++i) {
            unicode.push_back(static_cast<unsigned short>(in.Byte() | (in.Byte() << 8)));
        }
    }
    const bmf_target_format format = static_cast<bmf_target_format>(in.Byte() % 5);
    const int width = 1 + in.Byte() % 64, height = 1 + in.Byte() % 64;
    // The remainder keeps its sign, so edges run from -79 to 79: a clip can be inverted, empty or
    // beyond the image.
    const int clip[4] = {in.Signed16() % 80, in.Signed16() % 80, in.Signed16() % 80, in.Signed16() % 80};
    const long long x = in.Signed16(), baseline = in.Signed16();
    // One byte repeated four times, its lowest copy altered by a second: 0x12 and 0x01 give
    // 0x12121213. The font's last three fields and the choice of offset table below reuse these
    // bits.
    const unsigned long color = static_cast<unsigned long>(in.Byte()) * 0x01010101ul ^ in.Byte();
    const bmf_blend blend = (in.Byte() & 1) ? BMF_BLEND_ALPHA : BMF_BLEND_MAX;
    std::size_t textSize = 0;
    const std::uint8_t* text = in.Rest(textSize);

    // Exactly the bytes the glyphs need, on the heap, so that a read past
    // them is the sanitizer's to see; filled from the text.
    std::vector<std::uint8_t> bitmaps(bitmapBytes == 0 ? 1 : bitmapBytes);
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        bitmaps[i] = textSize > 0 ? text[i % textSize] : static_cast<std::uint8_t>(i * 37);
    }
    std::vector<unsigned short> offsets16(offsets.begin(), offsets.end());
    // 48 glyphs of 39 x 39 at 8 bpp take 73008 bytes, more than 16-bit offsets reach, and
    // offsets16 would then hold truncated values. The colour bit sends smaller fonts through the
    // wide table too.
    const bool wide = bitmapBytes > 0xFFFF || (color & 0x100) != 0;
    const bmf_cfont font = {bitmaps.data(),
                            wide ? nullptr : offsets16.data(),
                            wide ? offsets.data() : nullptr,
                            glyphs.data(),
                            ranges.data(),
                            withUnicode ? unicode.data() : nullptr,
                            static_cast<unsigned short>(glyphCount),
                            static_cast<unsigned char>(rangeCount),
                            static_cast<unsigned char>(bpp),
                            static_cast<unsigned char>(color & 0x7F),
                            static_cast<unsigned char>(color >> 8 & 0x3F),
                            static_cast<unsigned char>(color >> 16)};

    std::size_t bytesPerRow = static_cast<std::size_t>(width);
    switch (format) {
    case BMF_TARGET_MONO1: bytesPerRow = (static_cast<std::size_t>(width) + 7) / 8; break;
    case BMF_TARGET_RGB565: bytesPerRow = 2 * static_cast<std::size_t>(width); break;
    case BMF_TARGET_RGBA8888: bytesPerRow = 4 * static_cast<std::size_t>(width); break;
    default: break;
    }
    const std::size_t stride = bytesPerRow + 4, guard = 16;
    // 32-bit aligned, as RGB565 and RGBA8888 images are.
    std::vector<std::uint32_t> words((guard * 2 + stride * static_cast<std::size_t>(height) + 3) / 4 + 1, 0xA5A5A5A5u);
    std::uint8_t* buffer = reinterpret_cast<std::uint8_t*>(words.data());
    std::uint8_t* image = buffer + guard;
    std::vector<std::uint8_t> before(buffer, buffer + words.size() * 4);

    bmf_target target;
    bmf_target_init(&target, format, format == BMF_TARGET_CALLBACK ? nullptr : image, width, height, stride);
    target.clip_left = clip[0];
    target.clip_top = clip[1];
    target.clip_right = clip[2];
    target.clip_bottom = clip[3];
    target.color = color;
    target.blend = blend;
    target.pixel = Ignore;

    bmf_cfont_draw(&font, &target, text, textSize, x, baseline);
    bmf_cfont_draw_utf8(&font, &target, reinterpret_cast<const char*>(text), textSize, x, baseline);
    bmf_cextent extent;
    bmf_cfont_measure(&font, reinterpret_cast<const char*>(text), textSize, 1, &extent);
    Check(extent.lines >= 1 && extent.width >= extent.advance);

    // Only the rows' pixels may change: not the guards, nor a row's padding.
    const std::uint8_t* after = buffer;
    // The test i >= guard comes first because i - guard is unsigned and would wrap. A 9-pixel
    // MONO1 row has 2 bytes and a stride of 6, so its bytes 2 to 5 must stay.
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool inImage = i >= guard && i < guard + stride * static_cast<std::size_t>(height) &&
                             (i - guard) % stride < bytesPerRow;
        if (!inImage || format == BMF_TARGET_CALLBACK) {
            Check(after[i] == before[i]);
        }
    }
    return 0;
}
