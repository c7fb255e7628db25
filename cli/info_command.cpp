// quillorc info: what a BMF file holds, as the reader library reads it.
#include <cstdio>
#include <string>

#include "bmf_file.h"
#include "cli_commands.h"
#include "cli_files.h"
#include "cli_report.h"

namespace {

// The file does not say which character set its codes are in; only ASCII is
// the same in all of them.
bool IsPrintableAscii(int code) { return code > 0x20 && code < 0x7F; }

// The text form for a person; Json below gives the same values to a program. It dereferences
// loaded.Font unchecked, so call it only after LoadBmfFile has reported no problem.
void PrintText(const std::string& path, const LoadedBmf& loaded) {
    const bmf_font& font = *loaded.Font;
    PrintOutput("%s: %d glyphs, %lu bytes\n", path.c_str(), font.glyph_count,
                static_cast<unsigned long>(loaded.Bytes.size()));
    // These are the header's own fields as stored. count_byte stands here and the reader's
    // glyph_count on the line above, so a difference between the two would show.
    PrintOutput("header: GlyphCount %d, LineHeight %d, Ascent %d, Descent %d (font units / 64, not pixels)\n",
                font.count_byte, font.line_height, font.ascent, font.descent);
    PrintOutput("layout: baseline %d, line advance %d, lowest row %d (pixels, from the glyphs)\n", font.baseline,
                font.line_advance, font.lowest_row);
    PrintOutput("CODE  CHAR  ADVANCE  LEFT  TOP  RIGHT  BOTTOM  WIDTH  ROWS  RISE\n");
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        // Codes outside printable ASCII show as a blank, since a control code such as 10 would
        // break the table row. The second element ends the string for %4s.
        const char ch[2] = {IsPrintableAscii(g.code) ? static_cast<char>(g.code) : ' ', '\0'};
        // The stored byte, and the pixels where the byte has wrapped.
        std::string advance = std::to_string(g.advance_byte);
        // A record with byte 4 but 260 pixels prints as "4 (260)", which just fills the seven-wide
        // column; a record where both agree prints the byte alone.
        if (g.advance != g.advance_byte) {
            advance += " (" + std::to_string(g.advance) + ")";
        }
        // The field widths repeat the widths of the headings printed before the loop (CODE 4, CHAR
        // 4, ADVANCE 7 and so on), so a change to one needs the other. They are minimums: a longer
        // advance pushes the row right and is not cut.
        PrintOutput("%4d  %4s  %7s  %4d  %3d  %5d  %6d  %5d  %4d  %4d\n", g.code, ch, advance.c_str(), g.left, g.top,
                    g.right, g.bottom, g.width, g.rows, g.rise);
    }
}

// ordered_json keeps keys in the order of insertion, so the document reads in the order written
// here. Like PrintText it needs a loaded font.
nlohmann::ordered_json Json(const std::string& path, const LoadedBmf& loaded) {
    const bmf_font& font = *loaded.Font;
    nlohmann::ordered_json glyphs = nlohmann::ordered_json::array();
    for (int i = 0; i < font.glyph_count; ++i) {
        const bmf_glyph& g = font.glyphs[i];
        // Every element is a pair that starts with a string, which makes nlohmann build an object
        // and not an array. The character is wrapped in a one-letter std::string because a bare
        // char would be stored as a number.
        glyphs.push_back({
            {"code", g.code},
            {"char", IsPrintableAscii(g.code) ? nlohmann::ordered_json(std::string(1, static_cast<char>(g.code)))
                                              : nlohmann::ordered_json(nullptr)},
            {"advance", g.advance_byte},
            {"advance_pixels", g.advance},
            {"left", g.left},
            {"top", g.top},
            {"right", g.right},
            {"bottom", g.bottom},
            {"width", g.width},
            {"rows", g.rows},
            {"rise", g.rise},
        });
    }
    return {
        {"path", ToUtf8(path)},
        {"valid", true},
        {"bytes", loaded.Bytes.size()},
        {"header",
         {{"glyph_count", font.count_byte},
          {"line_height", font.line_height},
          {"ascent", font.ascent},
          {"descent", font.descent}}},
        {"glyph_count", font.glyph_count},
        {"layout", {{"baseline", font.baseline}, {"line_advance", font.line_advance}, {"lowest_row", font.lowest_row}}},
        {"glyphs", glyphs},
    };
}

// Builds the document for a file that did not load. "valid" is there in both documents, so a
// program can test it before it looks for the other keys.
nlohmann::ordered_json ErrorJson(const std::string& path, const LoadedBmf& loaded, const std::string& message) {
    nlohmann::ordered_json document = {{"path", ToUtf8(path)}, {"valid", false}, {"message", ToUtf8(message)}};
    // The "error" object is added only when the reader itself reported a code; a failure that left
    // BMF_OK has no offset to give and is told by "message" alone.
    if (loaded.Error.code != BMF_OK) {
        document["error"] = {
            {"text", loaded.Error.text},
            {"offset", loaded.Error.offset},
            {"glyph", loaded.Error.glyph_code >= 0 ? nlohmann::ordered_json(loaded.Error.glyph_code)
                                                   : nlohmann::ordered_json(nullptr)},
        };
    }
    return document;
}

// Positionals[0] is read unchecked: RunCommandLine calls this only after ParseArguments has
// accepted the words.
int RunInfo(const ParsedArguments& arguments) {
    const std::string& path = arguments.Positionals[0];
    const bool json = arguments.Has("--json");
    LoadedBmf loaded;
    // loaded is used even when loading fails, because ErrorJson takes the reader's error from it.
    // The message is printed with or without --json, and both ways end in kExitFailure.
    if (std::optional<std::string> problem = LoadBmfFile(path, loaded)) {
        PrintProblem(*problem);
        if (json) {
            PrintJson(ErrorJson(path, loaded, *problem));
        }
        return kExitFailure;
    }
    if (json) {
        PrintJson(Json(path, loaded));
    } else {
        PrintText(path, loaded);
    }
    return kExitSuccess;
}

}  // namespace

// The way in from outside: main finds this entry through AllCommands by its name, prints the
// synopsis and help from it, and calls RunInfo through it.
const CommandSpec kInfoCommand = {
    "info",
    "FILE.bmf [--json]",
    "Shows what a BMF file holds: its header, the line layout in pixels that the glyphs give, and one\n"
    "  line per glyph: code, character where ASCII, the record's bytes as stored (advance, left, top,\n"
    "  right, bottom), the bitmap's width and rows, and its rise, the rows from the baseline row up to\n"
    "  its top (the wrapped Top undone; an advance that wrapped shows its pixels in brackets). A file\n"
    "  that is not valid BMF is refused with its first problem and that problem's byte offset.",
    1,
    1,
    {
        kJsonOption,
    },
    RunInfo,
};
