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
    int loaded = -1;
    const ConversionRequest& conversion = request.Conversion;
    LoadFontFace(font, conversion.FontPath.c_str(), conversion.FaceIndex, loaded, log);
    if (!font.FaceReady) {
        outcome.Messages = std::move(log.Messages);
        return outcome;
    }
    std::unique_ptr<BmfImage> image(new BmfImage());
    outcome.Rendered = RenderBmfImage(font, conversion.Height, conversion.Dpi, render, *image, log);
    if (!outcome.Rendered) {
        const std::string hint = font.FaceReady ? BitmapSizesHint(font.Face) : std::string();
        if (!hint.empty()) log.Messages.push_back(hint);
        outcome.Messages = std::move(log.Messages);
        return outcome;
    }
    for (bool available : image->Available) {
        outcome.GlyphCount += available ? 1 : 0;
    }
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
        log.Messages.push_back("Done converting font: " + std::to_string(files.DataBytes) + " bytes of font data.");
    }
    outcome.Messages = std::move(log.Messages);
    return outcome;
}
