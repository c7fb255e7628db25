#pragma once
// Several conversions at once: each job (thread) opens the font with a
// FreeType library and face of its own and converts the requests it takes
// with the core (render, then the core's save); what is reported comes out in
// the order of the requests, whatever the order in which they finish.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "conversion_limits.h"

struct ConversionRequest {
    std::string FontPath;
    int FaceIndex = 0;
    int Height = kDefaultHeight;
    int Dpi = kDefaultDpi;
    std::string OutputPath;
};

struct ConversionOutcome {
    std::vector<std::string> Messages;  // in the order the core logged them
    bool Rendered = false;              // the face was open and took the size
    bool Written = false;               // the file is complete at OutputPath
    int GlyphCount = 0;                 // codes in the file
    BmfHeader Header;
    std::uint64_t FileSize = 0;         // bytes of the file
};

struct ConversionCallbacks {
    // Called on the calling thread for each request in order, as soon as it
    // and every request before it are done.
    std::function<void(std::size_t index, const ConversionOutcome& outcome)> Finished;
    // Called on the calling thread whenever the number of finished requests grows.
    std::function<void(std::size_t done, std::size_t total)> Progress;
};

// Runs every request with at most jobs threads (1: on the calling thread).
std::vector<ConversionOutcome> RunConversions(const std::vector<ConversionRequest>& requests,
                                              const BmfRenderOptions& options, int jobs,
                                              const ConversionCallbacks& callbacks = ConversionCallbacks());
