#pragma once
// A BMF file read whole and checked by the reader library, for the commands
// that show one (info, preview): the tool and the library cannot disagree.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bmf_reader.h"

// The largest file the format can describe (BMF_MAX_FILE_SIZE): anything
// longer is refused before it is read.
constexpr std::uint64_t kBmfMaxFileSize = BMF_MAX_FILE_SIZE;

struct LoadedBmf {
    std::vector<std::uint8_t> Bytes;  // the font's glyphs point into these
    std::unique_ptr<bmf_font> Font = std::make_unique<bmf_font>();
    bmf_error Error = {};             // why the bytes were refused
};

// Reads path and parses it. A message naming the file when it cannot be read
// or is not a valid BMF file (the reader's text and byte offset).
std::optional<std::string> LoadBmfFile(const std::string& path, LoadedBmf& loaded);
