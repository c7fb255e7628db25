#pragma once
// What the conversion tests share: a log that keeps what it is told, a
// throw-away folder, and a BMF reader written apart from the writer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion_log.h"

namespace quillor_test {

const std::string kFontDir = QUILLOR_SYSTEM_FONT_DIR;
const std::string kFixtureDir = QUILLOR_FIXTURE_DIR;
const std::string kDejaVuSans = kFontDir + "/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuSerifBold = kFontDir + "/truetype/dejavu/DejaVuSerif-Bold.ttf";
const std::string kWqyCollection = kFontDir + "/truetype/wqy/wqy-microhei.ttc";
const std::string kFixedPcf = kFontDir + "/X11/misc/6x13-ISO8859-1.pcf.gz";

inline std::string Fixture(const char* name) { return kFixtureDir + "/" + name; }

class CapturingLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool withTimestamp, bool bold) override {
        Messages.push_back(text);
        AnyFlagSet = AnyFlagSet || withTimestamp || bold;
    }
    std::vector<std::string> Messages;
    bool AnyFlagSet = false;
};

// A fresh folder of the test's own, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const char* name) const { return (Path / name).string(); }
    std::vector<std::string> Names() const;  // sorted
    std::filesystem::path Path;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct BmfRecord {
    int Code, Advance, Left, Top, Right, Bottom;
    int Width, Rows;
    std::vector<std::uint8_t> Pixels;
};

struct BmfFile {
    int GlyphCount = 0, LineHeight = 0, Ascent = 0, Descent = 0;
    std::vector<BmfRecord> Glyphs;
    const BmfRecord* Find(int code) const;
};

// Decodes a whole file and checks what every reader relies on: the magic, the
// sections' sizes adding up to the file's, codes strictly ascending, each
// block's size agreeing with its record. Empty result on success, else why not.
std::string DecodeBmf(const std::vector<std::uint8_t>& bytes, BmfFile& out);

// The line that follows "Done converting font.": "Wrote PATH: N glyphs, B
// bytes; U codes unavailable." for a file of glyphs of the requested codes.
std::string WrittenLine(const std::string& path, std::size_t glyphs, std::size_t bytes, std::size_t requested = 256);

// The charmap FreeType looks the codes up in: the Unicode one it picks at
// open (code c is U+00c), the face's only charmap (code c is the font's c),
// or its (3,0) symbol cmap (code c is U+F000 + c).
enum class ExpectedCharmap { Unicode, Only, Symbol };

// What the file should hold for a face, computed straight from FreeType with
// the format's own arithmetic (coverage by FreeType's own bitmap conversion).
// Codes whose bitmaps exceed 255 pixels are left out, as is code 0 when all
// 256 render.
BmfFile ExpectedBmf(const std::string& fontPath, int faceIndex, int height, int dpi,
                    ExpectedCharmap charmap = ExpectedCharmap::Unicode);

}  // namespace quillor_test
