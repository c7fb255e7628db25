#include "c_font_output.h"

#include "cli_face_info.h"
#include "cli_log.h"
#include "font_face.h"
#include "output_file.h"

namespace {

bool EndsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool WriteText(const std::string& path, const std::string& text, std::vector<std::string>& messages) {
    const OutputFileResult result = WriteOutputFile(path.c_str(), text.data(), text.size());
    switch (result) {
    case OutputFileResult::Written: return true;
    case OutputFileResult::CannotOpen: messages.push_back("Cannot open '" + path + "' for writing."); break;
    case OutputFileResult::NotWrittenKept:
        messages.push_back("Could not write '" + path + "' in full; the file there is as it was.");
        break;
    case OutputFileResult::NotWrittenInPlace:
        messages.push_back("Could not write '" + path + "' in full; the file is incomplete.");
        break;
    }
    return false;
}

}  // namespace

ConversionOutcome WriteCFontOutput(const CFontOutputRequest& request, const BmfRenderOptions& render) {
    ConversionOutcome outcome;
    MessageList log;
    FontState font;
    const ConversionRequest& conversion = request.Conversion;
    LoadFontFace(font, conversion.FontPath.c_str(), conversion.FaceIndex, log);
    if (!font.FaceReady) {
        outcome.Messages = std::move(log.Messages);
        return outcome;
    }
    // The core's one entry, rendering only: the C writer takes the image.
    BmfConversionRequest rendering;
    rendering.Height = conversion.Height;
    rendering.Dpi = conversion.Dpi;
    rendering.Options = render;
    std::unique_ptr<BmfImage> image(new BmfImage());
    const BmfConversionResult result = ConvertFontToBmf(font, rendering, nullptr, *image, log);
    outcome.Rendered = result.Rendered;
    if (!outcome.Rendered) {
        const bool sizeRefused =
            !log.Messages.empty() && log.Messages.back().rfind("Error writing font - cannot set size", 0) == 0;
        const std::string hint = font.FaceReady && sizeRefused ? BitmapSizesHint(font.Face) : std::string();
        if (!hint.empty()) log.Messages.push_back(hint);
        outcome.Messages = std::move(log.Messages);
        return outcome;
    }
    outcome.GlyphCount = result.GlyphCount;
    outcome.Header = image->Header;
    // The size's own metrics, which FreeType scaled when the size was set.
    const FT_Size_Metrics& size = font.Face->size->metrics;
    const CFontLineMetrics metrics = CFontLineMetricsOf(size.ascender, size.descender, size.height);
    CFontOptions options = request.Options;
    options.Description = std::string(font.Face->family_name ? font.Face->family_name : "?") + " " +
                          (font.Face->style_name ? font.Face->style_name : "") + " at " +
                          std::to_string(conversion.Height) + "/64 pt, " + std::to_string(conversion.Dpi) + " dpi (" +
                          std::to_string(size.y_ppem) + " px per em)";
    CFontFiles files;
    if (std::optional<std::string> problem = MakeCFont(*image, render.Characters, metrics, options, files)) {
        log.Messages.push_back(*problem);
        outcome.Messages = std::move(log.Messages);
        return outcome;
    }
    const bool headerOnly = EndsWith(conversion.OutputPath, ".h");
    const std::string& main = headerOnly ? files.Header : files.Source;
    bool written = WriteText(conversion.OutputPath, main, log.Messages);
    if (written && !request.HeaderPath.empty()) {
        written = WriteText(request.HeaderPath, files.Header, log.Messages);
    }
    outcome.Written = written;
    outcome.FileSize = written ? main.size() : 0;
    if (written) {
        log.Messages.push_back("Wrote " + conversion.OutputPath + ": " + std::to_string(result.GlyphCount) +
                               (result.GlyphCount == 1 ? " glyph, " : " glyphs, ") + std::to_string(files.DataBytes) +
                               " bytes of font data at " + std::to_string(options.Bpp) +
                               (options.Bpp == 1 ? " bit" : " bits") + " per pixel; " +
                               std::to_string(result.UnavailableCount) +
                               (result.UnavailableCount == 1 ? " code" : " codes") + " unavailable.");
    }
    outcome.Messages = std::move(log.Messages);
    return outcome;
}
