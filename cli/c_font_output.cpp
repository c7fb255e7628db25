/*
 * Turns one conversion request into C source and header text on disk. The request is rendered into
 * an image first; the font face left open by that step supplies the line metrics and the
 * description, and MakeCFont builds both texts in memory. Only then are folders made and files
 * written, so a refusal in an earlier step leaves the output paths untouched. Messages gather in a
 * local log that is handed to the outcome on the way out.
 */
#include "c_font_output.h"

#include <memory>

#include "cli_files.h"
#include "cli_log.h"
#include "font_face.h"
#include "output_file.h"

namespace {

// The length test comes first because the subtraction would wrap for a text shorter than the
// ending. The comparison is case-sensitive.
bool EndsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One file in one checked write; the reason when it did not all get there.
std::optional<std::string> WriteText(const std::string& path, const std::string& text) {
    switch (WriteOutputFile(path.c_str(), text.data(), text.size())) {
    case OutputFileResult::Written: return std::nullopt;
    case OutputFileResult::CannotOpen: return "cannot open '" + path + "' for writing";
    case OutputFileResult::NotWrittenKept: return "could not write '" + path + "' in full; the file there is as it was";
    case OutputFileResult::NotWrittenInPlace: return "could not write '" + path + "' in full; the file is incomplete";
    }
    // Reached only by a value that matches no case above, so each path returns a reason.
    return "could not write '" + path + "'";
}

}  // namespace

ConversionOutcome WriteCFontOutput(const CFontOutputRequest& request, const BmfRenderOptions& render) {
    ConversionOutcome outcome;
    const ConversionRequest& conversion = request.Conversion;
    MessageList log;
    FontState font;
    std::unique_ptr<BmfImage> image(new BmfImage());
    BmfConversionResult result;
    // The core's one entry, rendering only: the C writer takes the image.
    if (!RenderRequest(conversion, render, font, false, *image, log, outcome, result)) {
        return outcome;
    }
    if (conversion.Strict && !outcome.Missing.empty()) {
        // The log is local, so each return from here on moves its messages into the outcome;
        // otherwise they would be lost.
        outcome.Messages = std::move(log.Messages);
        outcome.Problem = StrictRefusal(outcome.Missing);
        return outcome;
    }
    // The size's own metrics, which FreeType scaled when the size was set.
    const FT_Size_Metrics& size = font.Face->size->metrics;
    const CFontLineMetrics metrics = CFontLineMetricsOf(size.ascender, size.descender, size.height);
    CFontOptions options = request.Options;
    // FreeType may leave either name null, and building a string from null is undefined. Height is
    // printed unreduced in 64ths: 12 points reads as 768/64 pt.
    options.Description = std::string(font.Face->family_name ? font.Face->family_name : "?") + " " +
                          (font.Face->style_name ? font.Face->style_name : "") + " at " +
                          std::to_string(conversion.Height) + "/64 pt, " + std::to_string(conversion.Dpi) + " dpi (" +
                          std::to_string(size.y_ppem) + " px per em)";
    CFontFiles files;
    if (std::optional<std::string> problem = MakeCFont(*image, render.Characters, metrics, options, files)) {
        outcome.Messages = std::move(log.Messages);
        outcome.Problem = *problem;
        return outcome;
    }
    const bool headerOnly = EndsWith(conversion.OutputPath, ".h");
    const std::string& main = headerOnly ? files.Header : files.Source;
    // Holds pointers to the texts in files, which must stay alive and unchanged until the loop
    // ends.
    std::vector<std::pair<std::string, const std::string*>> writes = {{conversion.OutputPath, &main}};
    if (!request.HeaderPath.empty()) {
        writes.push_back({request.HeaderPath, &files.Header});
    }
    // Written in list order, stopping at the first problem: when the separate header fails, the
    // main file is already on disk.
    for (const auto& write : writes) {
        if (conversion.MakeFolders) {
            if (std::optional<std::string> problem = MakeFoldersFor(write.first)) {
                outcome.Messages = std::move(log.Messages);
                outcome.Problem = *problem;
                return outcome;
            }
        }
        if (std::optional<std::string> problem = WriteText(write.first, *write.second)) {
            outcome.Messages = std::move(log.Messages);
            outcome.Problem = *problem;
            return outcome;
        }
    }
    outcome.Written = true;
    // Counts the main output alone; a header written beside it is not added.
    outcome.FileSize = main.size();
    log.Messages.push_back("Wrote " + conversion.OutputPath + ": " + std::to_string(result.GlyphCount) +
                           (result.GlyphCount == 1 ? " glyph, " : " glyphs, ") + std::to_string(files.DataBytes) +
                           " bytes of font data at " + std::to_string(options.Bpp) +
                           (options.Bpp == 1 ? " bit" : " bits") + " per pixel; " +
                           std::to_string(result.UnavailableCount) +
                           (result.UnavailableCount == 1 ? " code" : " codes") + " unavailable.");
    outcome.Messages = std::move(log.Messages);
    return outcome;
}
