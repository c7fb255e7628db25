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
#include "cli_log.h"
#include "conversion_limits.h"
#include "font_face.h"

struct ConversionRequest {
    std::string FontPath;
    int FaceIndex = 0;
    int Height = kDefaultHeight;
    int Dpi = kDefaultDpi;
    std::string OutputPath;
    // Set when the font was refused before any job began (the file cannot be
    // read, it has no such face): the job only reports it.
    std::string FontProblem;
    bool Strict = false;      // a code asked for and missing keeps the file from being written
    bool KeepBytes = false;   // nothing written: the file's bytes are kept in the outcome
    bool MakeFolders = true;  // the output's missing folders are made
};

struct ConversionOutcome {
    std::vector<std::string> Messages;  // in the order the core logged them
    bool FontFailed = false;            // the font or face could not be opened: Messages say why
    bool Rendered = false;              // the face was open and took the size
    bool Written = false;               // the file is complete at OutputPath (or in Bytes)
    int GlyphCount = 0;                 // codes in the file
    std::vector<int> Missing;           // codes asked for that have no glyph, ascending
    BmfHeader Header;
    std::uint64_t FileSize = 0;         // bytes of the file
    std::vector<std::uint8_t> Bytes;    // the file, for KeepBytes
    std::string Problem;                // the command's own reason, before the core's messages
};

struct ConversionCallbacks {
    // Called on the calling thread for each request in order, as soon as it
    // and every request before it are done.
    std::function<void(std::size_t index, const ConversionOutcome& outcome)> Finished;
    // Called on the calling thread whenever the number of finished requests grows.
    std::function<void(std::size_t done, std::size_t total)> Progress;
};

// What every output does first, through the core's one entry with no path:
// the face (opened unless faceOpen says font holds it already), the image
// rendered, and in outcome what came of it: the sizes a bitmap face takes when
// the size was refused, the glyphs, the codes asked for that have no glyph.
// False when there is nothing to write; outcome then says why.
bool RenderRequest(const ConversionRequest& request, const BmfRenderOptions& options, FontState& font, bool faceOpen,
                   BmfImage& image, MessageList& log, ConversionOutcome& outcome, BmfConversionResult& result);

// --strict's reason for not writing a file that lacks the codes missing.
std::string StrictRefusal(const std::vector<int>& missing);

// Runs every request with at most jobs threads (1: on the calling thread).
std::vector<ConversionOutcome> RunConversions(const std::vector<ConversionRequest>& requests,
                                              const BmfRenderOptions& options, int jobs,
                                              const ConversionCallbacks& callbacks = ConversionCallbacks());
