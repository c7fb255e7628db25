/*
 * Gives the conversion tests their scratch folders, raw file access and expected log line, and two
 * ways to obtain a BmfFile to compare. DecodeBmf parses the bytes a conversion wrote and checks
 * their structure strictly, while ExpectedBmf computes the same fields straight from FreeType.
 * Both reduce coordinates to a byte, so values that wrap still compare equal. A TempFolder lives
 * as long as the test needs its files; its destructor can copy the BMF files elsewhere before it
 * deletes the folder.
 */
#include "conversion_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace quillor_test {

TempFolder::TempFolder() {
    // The counter is shared by all folders of the process and advances on each attempt, so two
    // folders made within one clock tick still get different names.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        Path = std::filesystem::temp_directory_path() /
               ("quillor-conversion-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // False means the name already exists, perhaps from another process, and the next number
        // is tried. Other errors throw from this call.
        if (std::filesystem::create_directory(Path)) {
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

namespace {

// With QUILLOR_KEEP_BMF_FILES naming a folder, every BMF file a test leaves
// behind is kept there under the test's name, for the reader's tests to read.
void KeepBmfFiles(const std::filesystem::path& folder) {
    const char* keep = std::getenv("QUILLOR_KEEP_BMF_FILES");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // An empty variable counts as unset. The test is null when a folder is destroyed while no test
    // is running, and then there is no name to file under.
    if (keep == nullptr || *keep == '\0' || test == nullptr) {
        return;
    }
    // Tests that convert more than once reuse file names: a running number keeps each.
    static int kept = 0;
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(++kept);
    // Parameterized suites and tests have slashes in their names, which would otherwise be taken
    // as subfolders.
    std::replace(name.begin(), name.end(), '/', '_');
    std::error_code ignored;
    std::filesystem::create_directories(keep, ignored);
    // If the folder cannot be listed, the error code makes this an end iterator and the loop does
    // nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() == ".bmf") {
            const auto target = std::filesystem::path(keep) / (name + "." + entry.path().filename().string());
            std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }
}

}  // namespace

TempFolder::~TempFolder() {
    // Must come before the removal, which deletes the files to be kept.
    KeepBmfFiles(Path);
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // Binary mode stops Windows from translating line ends. A file that cannot be opened reads as
    // an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Glyphs must not exceed requested, since the unsigned difference would wrap. With 10 of 256 the
// line ends in "246 codes unavailable."; only a count of exactly 1 takes the singular, so 0 gives
// "0 codes".
std::string WrittenLine(const std::string& path, std::size_t glyphs, std::size_t bytes, std::size_t requested) {
    auto counted = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "Wrote " + path + ": " + counted(glyphs, "glyph", "glyphs") + ", " + counted(bytes, "byte", "bytes") + "; " +
           counted(requested - glyphs, "code", "codes") + " unavailable.";
}

// The pointer refers into Glyphs and is valid only while that vector is unchanged; a code the file
// lacks gives null.
const BmfRecord* BmfFile::Find(int code) const {
    for (const BmfRecord& glyph : Glyphs) {
        if (glyph.Code == code) {
            return &glyph;
        }
    }
    return nullptr;
}

// Returns an empty string on success, otherwise the first problem found. After a failure, out
// holds whatever was decoded up to that point.
std::string DecodeBmf(const std::vector<std::uint8_t>& bytes, BmfFile& out) {
    out = BmfFile();
    if (bytes.size() < 8) {
        return "shorter than a header: " + std::to_string(bytes.size()) + " bytes";
    }
    if (bytes[0] != 'F' || bytes[1] != 'O' || bytes[2] != 'N' || bytes[3] != 'T') {
        return "no FONT magic";
    }
    out.GlyphCount = bytes[4];
    out.LineHeight = bytes[5];
    out.Ascent = bytes[6];
    out.Descent = bytes[7];
    const std::size_t count = bytes[4];
    std::size_t at = 8;
    // An 8 byte header is followed by 6 bytes per record, so three glyphs need at least 26 bytes
    // before the first block.
    if (bytes.size() < at + 6 * count) {
        return "records run past the end";
    }
    for (std::size_t i = 0; i < count; ++i, at += 6) {
        BmfRecord r{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3], bytes[at + 4], bytes[at + 5], 0, 0, {}};
        // Codes must rise strictly, so a duplicate is rejected as well.
        if (!out.Glyphs.empty() && r.Code <= out.Glyphs.back().Code) {
            return "code " + std::to_string(r.Code) + " out of order";
        }
        out.Glyphs.push_back(r);
    }
    // The pixel blocks follow all the records, in the same order, so at carries on from where the
    // first pass stopped.
    for (BmfRecord& r : out.Glyphs) {
        if (bytes.size() < at + 2) {
            return "block of code " + std::to_string(r.Code) + " missing";
        }
        r.Width = bytes[at];
        r.Rows = bytes[at + 1];
        at += 2;
        const std::size_t size = static_cast<std::size_t>(r.Width) * r.Rows;
        // A glyph without ink has size 0 and its block is just the two size bytes.
        if (bytes.size() < at + size) {
            return "block of code " + std::to_string(r.Code) + " cut short";
        }
        r.Pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        // Edges are stored modulo 256: Left 250 with Width 10 gives Right 4, and (4 - 250) & 0xFF
        // is 10 again.
        if (((r.Right - r.Left) & 0xFF) != r.Width || ((r.Bottom - r.Top) & 0xFF) != r.Rows) {
            return "record of code " + std::to_string(r.Code) + " disagrees with its block";
        }
    }
    if (at != bytes.size()) {
        return std::to_string(bytes.size() - at) + " bytes after the last block";
    }
    return std::string();
}

namespace {

// A copy of what is needed from FreeType's glyph slot, which the next FT_Load_Glyph overwrites.
struct Slot {
    long AdvanceX;
    int BitmapLeft, BitmapTop;
    unsigned Width, Rows;
    std::vector<std::uint8_t> Coverage;
};

// Rounds a positive 26.6 value up to whole units: 64 gives 1, 65 gives 2.
int Up64(long x) { return static_cast<int>(x + 63) / 64; }

}  // namespace

BmfFile ExpectedBmf(const std::string& fontPath, int faceIndex, int height, int dpi, ExpectedCharmap charmap) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath.c_str(), faceIndex, &face) != 0 ||
        FT_Set_Char_Size(face, 0, height, dpi, dpi) != 0) {
        throw std::runtime_error("cannot open " + fontPath);
    }
    FT_ULong base = 0;
    if (charmap == ExpectedCharmap::Only) {
        if (face->num_charmaps != 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0) {
            throw std::runtime_error("not one charmap in " + fontPath);
        }
    } else if (charmap == ExpectedCharmap::Symbol) {
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) {
            throw std::runtime_error("no symbol charmap in " + fontPath);
        }
        // Symbol fonts keep their characters in a private range, so code 0x41 is looked up as
        // 0xF041.
        base = 0xF000;
    }
    std::vector<std::pair<int, Slot>> slots;
    for (int code = 0; code < 256; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, base + static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        FT_GlyphSlot g = face->glyph;
        // Width and rows are stored in one byte each, so a larger glyph is left out.
        if (g->bitmap.width > 255 || g->bitmap.rows > 255) {
            continue;
        }
        Slot slot{static_cast<long>(g->advance.x), g->bitmap_left, g->bitmap_top, g->bitmap.width, g->bitmap.rows, {}};
        FT_Bitmap converted;
        FT_Bitmap_Init(&converted);
        FT_Bitmap_Convert(library, &g->bitmap, &converted, 1);
        // Conversion gives one byte per pixel but keeps the grey count. A two-level bitmap has
        // levels 1, so its 1 becomes 255; with 256 greys the value is unchanged.
        const int levels = converted.num_grays > 1 ? converted.num_grays - 1 : 255;
        for (unsigned y = 0; y < converted.rows; ++y) {
            for (unsigned x = 0; x < converted.width; ++x) {
                const unsigned value = converted.buffer[y * static_cast<unsigned>(converted.pitch) + x];
                slot.Coverage.push_back(static_cast<std::uint8_t>(value * 255 / levels));
            }
        }
        FT_Bitmap_Done(library, &converted);
        slots.emplace_back(code, std::move(slot));
    }
    // The count is a single byte and 256 would wrap to 0, so the lowest code, 0, is dropped. This
    // happens before minLeft is computed, so the dropped glyph does not affect it.
    if (slots.size() == 256) {
        slots.erase(slots.begin());
    }
    BmfFile file;
    file.GlyphCount = static_cast<int>(slots.size());
    file.LineHeight = Up64(face->height) & 0xFF;
    file.Ascent = Up64(face->ascender) & 0xFF;
    file.Descent = Up64(-static_cast<long>(face->descender)) & 0xFF;
    // Starting at 0 means the shift only ever moves glyphs right: lefts of -2, 0 and 3 are stored
    // as 0, 2 and 5, while a font with no negative left is not shifted.
    int minLeft = 0;
    for (const auto& entry : slots) {
        minLeft = std::min(minLeft, entry.second.BitmapLeft);
    }
    for (const auto& entry : slots) {
        const Slot& s = entry.second;
        BmfRecord r;
        r.Code = entry.first;
        r.Advance = Up64(s.AdvanceX) & 0xFF;
        r.Left = (s.BitmapLeft - minLeft) & 0xFF;
        // Top counts down from the ascent line. With Ascent 30, a bitmap top of 32 gives -2,
        // stored as 254; with 10 rows Bottom wraps to 8.
        r.Top = (file.Ascent - s.BitmapTop) & 0xFF;
        r.Right = (r.Left + static_cast<int>(s.Width)) & 0xFF;
        r.Bottom = (r.Top + static_cast<int>(s.Rows)) & 0xFF;
        r.Width = static_cast<int>(s.Width);
        r.Rows = static_cast<int>(s.Rows);
        r.Pixels = s.Coverage;
        file.Glyphs.push_back(r);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return file;
}

}  // namespace quillor_test
