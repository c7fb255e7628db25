// From font bytes through face loading and the whole conversion to the file's
// bytes, which must then hold together as every reader expects and read back
// as what was rendered. Everything stays in memory: FreeType opens the input
// where libFuzzer holds it, and the encoded file is parsed where it was built.
//
// The input is a font file as it is; its last three bytes also say how it is
// converted, so that an input that fails is a font that fails the same way:
//   last byte      bits 0-1 face index (face 0 when that one does not open),
//                  bits 2-3 hinting (default, light, none, default),
//                  bit 4 1-bit rendering, bits 5-6 charmap (automatic,
//                  Unicode, the font's own, automatic)
//   byte before    first code, less 32 (0: the space)
//   byte before    bits 0-4 pixels per em (0: 12, the dialog's 12 points at
//                  72 dpi), bits 5-7 how many codes from the first one
//                  (16, 1, 2, 3, 4, 6, 8, 32)
// A bitmap face is rendered at one of its own sizes (the size bits pick it).
// All zeros, as most font files end, is the dialog's conversion of 16 codes.
// A few codes at a small size keep each input quick; the fuzzer reaches the
// rest of a font through the bytes it changes. (With all 256 codes on offer,
// inputs that ask for them, slow as they are, soon made up half the corpus.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include "bmf_export.h"
#include "bmf_reader.h"
#include "font_face.h"
#include FT_MODULE_H

namespace {

class QuietLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override {}
};

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Choice {
    int FaceIndex = 0;
    BmfRenderOptions Options;
    int PixelBits = 0;  // 0 to 31
};

Choice ChoiceOf(const std::uint8_t* data, std::size_t size) {
    const unsigned last = size >= 1 ? data[size - 1] : 0;
    const unsigned first = size >= 2 ? data[size - 2] : 0;
    const unsigned shape = size >= 3 ? data[size - 3] : 0;
    Choice choice;
    choice.FaceIndex = static_cast<int>(last & 3u);
    const BmfHinting hinting[] = {BmfHinting::Default, BmfHinting::Light, BmfHinting::None, BmfHinting::Default};
    choice.Options.Hinting = hinting[(last >> 2) & 3u];
    choice.Options.Mono = ((last >> 4) & 1u) != 0;
    const BmfCharmap charmap[] = {BmfCharmap::Automatic, BmfCharmap::Unicode, BmfCharmap::Font, BmfCharmap::Automatic};
    choice.Options.Charmap = charmap[(last >> 5) & 3u];
    const int counts[] = {16, 1, 2, 3, 4, 6, 8, 32};
    const int count = counts[shape >> 5];
    const int firstCode = static_cast<int>((first + 32u) & 0xFFu);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const int offset = (code - firstCode + kBmfCodeCount) % kBmfCodeCount;
        if (offset >= count) {
            choice.Options.Characters[code] = kBmfNoCharacter;
        }
    }
    choice.PixelBits = static_cast<int>(shape & 31u);
    return choice;
}

// FreeType's memory, with its large blocks kept for the next input.
// FreeType sizes a glyph's point arrays from the point count a glyph claims,
// before it reads the points, so a few changed bytes make it allocate and
// clear megabytes; AddressSanitizer maps every such block fresh and unmaps it
// when freed, and the run spent a third of its time in the kernel's page
// faults. A freed large block is kept here poisoned, so that a use of it is
// still reported until it is taken again (AddressSanitizer's quarantine would
// keep it out of use for longer); taken again, only the size asked for is
// unpoisoned, so that a read or write past it is reported as on a block of
// its own, and beyond the kept block's size AddressSanitizer's own red zone
// follows. Blocks under 64 KB go straight to malloc and free.
class BlockCache {
public:
    static void* Allocate(FT_Memory, long size) { return Instance().Take(static_cast<std::size_t>(size)); }
    static void Free(FT_Memory, void* block) { Instance().Give(block); }
    static void* Reallocate(FT_Memory, long currentSize, long newSize, void* block) {
        BlockCache& cache = Instance();
        const std::size_t wanted = static_cast<std::size_t>(newSize);
        const std::size_t capacity = __sanitizer_get_allocated_size(block);
        if (wanted >= kLarge && wanted <= capacity) {
            Unpoison(block, wanted, capacity);
            return block;
        }
        void* moved = cache.Take(wanted);
        if (moved != nullptr) {
            const std::size_t current = static_cast<std::size_t>(currentSize);
            std::memcpy(moved, block, current < wanted ? current : wanted);
            cache.Give(block);
        }
        return moved;
    }

private:
    // AddressSanitizer's own allocator maps blocks above 128 KB one by one.
    static constexpr std::size_t kLarge = 64 * 1024;
    static constexpr std::size_t kMaxKept = 16;
    static constexpr std::size_t kMaxKeptBytes = 64u << 20;

    struct Kept {
        void* Block;
        std::size_t Capacity;
    };

    static BlockCache& Instance() {
        static BlockCache* const cache = new BlockCache();
        return *cache;
    }

    // [block, block + size) usable, the rest of the block poisoned.
    static void Unpoison(void* block, std::size_t size, std::size_t capacity) {
        ASAN_UNPOISON_MEMORY_REGION(block, capacity);
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + size, capacity - size);
    }

    void* Take(std::size_t size) {
        if (size >= kLarge) {
            // The smallest kept block that holds it, and not twice as large.
            std::size_t best = count_;
            for (std::size_t i = 0; i < count_; ++i) {
                if (kept_[i].Capacity >= size && kept_[i].Capacity / 2 <= size &&
                    (best == count_ || kept_[i].Capacity < kept_[best].Capacity)) {
                    best = i;
                }
            }
            if (best != count_) {
                const Kept found = kept_[best];
                kept_[best] = kept_[--count_];
                bytes_ -= found.Capacity;
                Unpoison(found.Block, size, found.Capacity);
                return found.Block;
            }
        }
        return std::malloc(size);
    }

    void Give(void* block) {
        if (block == nullptr) {
            return;
        }
        const std::size_t capacity = __sanitizer_get_allocated_size(block);
        if (capacity < kLarge) {
            std::free(block);
            return;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            if (kept_[i].Block == block) {
                std::fprintf(stderr, "FreeType freed a block twice: %p\n", block);
                std::abort();
            }
        }
        // Room for it: the oldest kept blocks go back to the allocator.
        while (count_ > 0 && (count_ == kMaxKept || bytes_ + capacity > kMaxKeptBytes)) {
            ASAN_UNPOISON_MEMORY_REGION(kept_[0].Block, kept_[0].Capacity);
            std::free(kept_[0].Block);
            bytes_ -= kept_[0].Capacity;
            std::memmove(&kept_[0], &kept_[1], (count_ - 1) * sizeof(Kept));
            --count_;
        }
        ASAN_POISON_MEMORY_REGION(block, capacity);
        kept_[count_++] = {block, capacity};
        bytes_ += capacity;
    }

    Kept kept_[kMaxKept] = {};
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;
};

// One library for the whole run, as a program that converts many fonts
// would keep: starting one for every input costs more than many conversions.
FT_Library Library() {
    static FT_Library library = [] {
        static FT_MemoryRec_ memory = {nullptr, BlockCache::Allocate, BlockCache::Free, BlockCache::Reallocate};
        FT_Library made = nullptr;
        Check(FT_New_Library(&memory, &made) == 0);
        FT_Add_Default_Modules(made);
        FT_Set_Default_Properties(made);
        return made;
    }();
    return library;
}

// The height in 1/64 point at 72 dpi: 64 per pixel. A bitmap face takes only
// the sizes it has, so one of those.
int HeightFor(FT_Face face, int pixelBits) {
    if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0 && face->available_sizes != nullptr) {
        const FT_Bitmap_Size& strike = face->available_sizes[pixelBits % face->num_fixed_sizes];
        return static_cast<int>(strike.y_ppem);  // 26.6 pixels: 1/64 point at 72 dpi
    }
    return 64 * (pixelBits == 0 ? 12 : pixelBits);
}

// The sections must add up to the file exactly, records and blocks agreeing,
// written out here apart from both writer and reader.
void CheckLayout(const std::vector<std::uint8_t>& b) {
    Check(b.size() >= 8 && b[0] == 'F' && b[1] == 'O' && b[2] == 'N' && b[3] == 'T');
    const std::size_t count = b[4];
    std::size_t at = 8 + 6 * count;
    Check(b.size() >= at);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = &b[8 + 6 * i];
        Check(i == 0 || r[0] > r[-6]);
        Check(b.size() >= at + 2);
        const unsigned width = b[at], rows = b[at + 1];
        Check(((r[4] - r[2]) & 0xFF) == width && ((r[5] - r[3]) & 0xFF) == rows);
        at += 2 + static_cast<std::size_t>(width) * rows;
    }
    Check(at == b.size());
}

// The reader takes the file and finds in it every rendered glyph, record and
// pixels as the image holds them, and nothing else.
void CheckReadBack(const std::vector<std::uint8_t>& bytes, const BmfImage& image) {
    static bmf_font read;
    bmf_error error;
    Check(bmf_parse(&read, bytes.data(), bytes.size(), &error) == BMF_OK);
    Check(read.glyph_count == image.GlyphCount);
    Check(read.ascent == image.Header.Ascent && read.line_height == image.Header.LineHeight &&
          read.descent == image.Header.Descent);
    for (int code = 0; code < kBmfCodeCount; ++code) {
        const bmf_glyph* glyph = bmf_find(&read, code);
        Check((glyph != nullptr) == image.Available[code]);
        if (glyph == nullptr) {
            continue;
        }
        const BmfGlyphMetrics& m = image.Metrics[code];
        const GlyphBitmap& bitmap = image.Bitmaps[code];
        Check(glyph->advance_byte == m.Advance && glyph->left == m.Left && glyph->top == m.Top &&
              glyph->right == m.Right && glyph->bottom == m.Bottom);
        Check(glyph->width == bitmap.Width && glyph->rows == bitmap.Rows);
        const std::size_t pixels = static_cast<std::size_t>(bitmap.Width) * bitmap.Rows;
        Check(pixels == bitmap.Size);
        Check(pixels == 0 || std::memcmp(glyph->pixels, bitmap.Pixels, pixels) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Choice choice = ChoiceOf(data, size);
    FontState font;
    font.Library = Library();
    FT_Error error = FT_New_Memory_Face(font.Library, data, static_cast<FT_Long>(size), choice.FaceIndex, &font.Face);
    if (error != 0 && choice.FaceIndex != 0) {
        error = FT_New_Memory_Face(font.Library, data, static_cast<FT_Long>(size), 0, &font.Face);
    }
    if (error != 0) {
        return 0;
    }
    font.LibraryReady = font.FaceReady = true;

    // One image for the whole run, as quillorc keeps one from job to job: the
    // render starts it afresh, and its blocks' room (the largest file the
    // format holds) is reserved once, not mapped and poisoned for every input.
    static BmfImage* const image = new BmfImage();
    QuietLog log;
    if (RenderBmfImage(font, HeightFor(font.Face, choice.PixelBits), 72, choice.Options, *image, log)) {
        const std::vector<std::uint8_t> bytes = EncodeBmfImage(*image);
        Check(bytes.size() == BmfImageFileSize(*image));
        CheckLayout(bytes);
        CheckReadBack(bytes, *image);
    }

    // The face goes; the library stays for the next input.
    FT_Done_Face(font.Face);
    font.Face = nullptr;
    font.FaceReady = font.LibraryReady = false;
    font.Library = nullptr;
    return 0;
}
