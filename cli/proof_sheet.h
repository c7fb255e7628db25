#pragma once
// The proof sheet of a BMF font, drawn through the reader library: every
// glyph in a 16-column grid by code, each cell with its code, its edges, the
// baseline row and the glyph's advance marked, then a sample text laid out
// with the file's own metrics; written as a PNG.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bmf_reader.h"

#define QUILLOR_DEFAULT_SAMPLE_TEXT "The quick brown fox jumps over the lazy dog. 0123456789"
constexpr char kDefaultSampleText[] = QUILLOR_DEFAULT_SAMPLE_TEXT;
constexpr int kMaxSheetScale = 16;
// Every side of a sheet, after scaling, stays within what viewers open.
constexpr int kMaxSheetSide = 16384;

// The colours of the marks, so that tests and readers of the sheet can tell them apart.
struct SheetColour {
    std::uint8_t R, G, B;
};
constexpr SheetColour kSheetPaper = {255, 255, 255};
constexpr SheetColour kSheetCellEdge = {176, 176, 176};
constexpr SheetColour kSheetAdvance = {214, 230, 255};  // pen to pen + advance, over the line's height
constexpr SheetColour kSheetBaseline = {255, 150, 150};  // the baseline row (first row below the baseline)
constexpr SheetColour kSheetLabel = {80, 80, 80};
constexpr SheetColour kSheetMissingLabel = {200, 200, 200};  // codes the font lacks

// An RGB image, 3 bytes a pixel, rows packed.
struct ProofSheet {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
};

// Where things are on a sheet at scale 1, for tests.
struct ProofSheetLayout {
    int CellWidth = 0, CellHeight = 0;
    int GridLeft = 0, GridTop = 0;
    int PenOffsetX = 0;         // from a cell's left edge to the glyph's pen
    int BaselineOffsetY = 0;    // from a cell's top edge to its baseline row
    std::vector<int> GridRows;  // the high nibbles (code / 16) shown, top down
    int TextTop = 0;            // the first sample line's top row
    int TextLeft = 0;           // the sample lines' pen start
    int TextLines = 0;
};

// The sample text's codes: text that is UTF-8 (as quillorc keeps its words)
// is decoded and each character up to U+00FF becomes its code (the Latin-1
// codes of the dialog's fonts), others '?'; other text's bytes are the codes.
std::string SampleTextCodes(const std::string& text);

// Draws the sheet at scale (1 to kMaxSheetScale). A message when the sheet
// would be larger than kMaxSheetSide each way.
std::optional<std::string> MakeProofSheet(const bmf_font& font, const std::string& sampleCodes, int scale,
                                          ProofSheet& sheet, ProofSheetLayout* layout = nullptr);

// The eight bytes that every PNG file starts with.
constexpr std::size_t kPngSignatureSize = 8;
bool IsPngSignature(const std::string& bytes);

// Writes the sheet as an RGB PNG (stb_image_write); a message naming the file on failure.
std::optional<std::string> WriteProofSheetPng(const ProofSheet& sheet, const std::string& path);

// Reads the BMF file at bmfPath with the reader and writes its sheet to
// pngPath; a message naming the file that failed.
std::optional<std::string> WriteBmfPreview(const std::string& bmfPath, const std::string& pngPath,
                                           const std::string& sampleText, int scale);
