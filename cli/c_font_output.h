#pragma once
// quillorc convert --format c: one size rendered as the core renders it for
// a BMF file, written as C source (and header) by c_font/.

#include <string>

#include "bmf_export.h"
#include "c_font_writer.h"
#include "conversion_jobs.h"

struct CFontOutputRequest {
    ConversionRequest Conversion;  // OutputPath: the .c file, or the .h file alone
    std::string HeaderPath;        // the header as well; empty for none
    CFontOptions Options;          // Description is filled in here
};

// Renders, writes and reports (messages on standard error, as for BMF files).
// The outcome as for a BMF file: FileSize is the output's size in bytes.
ConversionOutcome WriteCFontOutput(const CFontOutputRequest& request, const BmfRenderOptions& render);
