// quillorc faces: what is in a font file, and what each face can give.
#include <cstdio>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "cli_charset.h"
#include "cli_commands.h"
#include "cli_face_info.h"
#include "cli_files.h"
#include "cli_log.h"
#include "cli_report.h"
#include "font_face.h"

namespace {

// What was learned of one face, held as plain copies so that it outlives the FreeType face it came
// from and serves the table and the JSON alike. When Opened is false only Index means anything;
// the other fields keep their defaults and neither output shows them as facts.
struct FaceRow {
    long Index = 0;
    bool Opened = false;
    std::string Family;
    std::string Style;
    bool Scalable = false;
    std::vector<int> Strikes;
    struct Charmap {
        std::string Name;
        int Platform, Encoding;
    };
    std::vector<Charmap> Charmaps;  // in the face's order
    // Empty when CharmapChoices offers nothing for the face.
    std::string Default;            // "unicode" or "font": what convert uses unless told
    int Codes = 0;                  // through that charmap
};

// The table is taken by reference to an array of exactly 256, so one of another size does not
// compile. The face stays the caller's to close.
FaceRow DescribeFace(FT_Face face, long index, const std::uint32_t (&characters)[256]) {
    FaceRow row;
    row.Index = index;
    row.Opened = true;
    // FreeType leaves these names null when the font has none, and a std::string must not be built
    // from a null pointer.
    row.Family = face->family_name != nullptr ? face->family_name : "";
    row.Style = face->style_name != nullptr ? face->style_name : "";
    row.Scalable = FT_IS_SCALABLE(face);
    row.Strikes = StrikePixelSizes(face);
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap charmap = face->charmaps[i];
        row.Charmaps.push_back({CharmapName(face, charmap), charmap->platform_id, charmap->encoding_id});
    }
    const std::vector<std::string> choices = CharmapChoices(face);
    row.Default = choices.empty() ? std::string() : choices.front();
    row.Codes = MappedCodeCount(face, characters);
    return row;
}

// All cells are gathered as text first, since no column can be padded until its widest cell is
// known.
void PrintTable(const std::vector<FaceRow>& rows, const std::string& charset) {
    std::vector<std::vector<std::string>> cells = {
        {"FACE", "FAMILY", "STYLE", "SCALABLE", "STRIKES (PIXELS)", "CODES (" + charset + ")", "CHARMAPS"}};
    for (const FaceRow& row : rows) {
        if (!row.Opened) {
            // Seven cells, as in the heading: widths is sized from the heading and indexed by
            // position, so a longer line would run past its end.
            cells.push_back({std::to_string(row.Index), "(cannot be opened)", "", "", "", "", ""});
            continue;
        }
        // The charmaps by name and (platform,encoding); the codes of a face
        // without a Unicode charmap are the font's own, whatever the charset.
        std::string charmaps;
        for (const FaceRow::Charmap& charmap : row.Charmaps) {
            charmaps += (charmaps.empty() ? "" : ", ") + charmap.Name + " (" + std::to_string(charmap.Platform) + "," +
                        std::to_string(charmap.Encoding) + ")";
        }
        // A face with 191 mapped codes gives "191 of 256", or "191 of 256 (font's own)" when its
        // default is "font".
        const std::string codes = std::to_string(row.Codes) + " of 256" + (row.Default == "font" ? " (font's own)" : "");
        cells.push_back({std::to_string(row.Index), row.Family.empty() ? "-" : row.Family,
                         row.Style.empty() ? "-" : row.Style, row.Scalable ? "yes" : "no",
                         row.Strikes.empty() ? "-" : JoinSizes(row.Strikes, ","), codes,
                         charmaps.empty() ? "-" : charmaps});
    }
    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& line : cells) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            widths[i] = line[i].size() > widths[i] ? line[i].size() : widths[i];
        }
    }
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            if (i + 1 < line.size()) {
                // Pads to the column's width plus a gap of two: under "FACE", four wide, the cell
                // "0" gets 4 - 1 + 2 = 5 spaces. The last column gets none.
                text += std::string(widths[i] - line[i].size() + 2, ' ');
            }
        }
        // The empty cells of a face that did not open would otherwise leave a tail of spaces.
        text.erase(text.find_last_not_of(' ') + 1);
        PrintOutput("%s\n", text.c_str());
    }
}

// The ordered type keeps keys as inserted. A face that did not open has only "index" and "opened",
// so a reader must check "opened" before the rest.
nlohmann::ordered_json FacesJson(const std::string& font, const std::string& charset, const std::vector<FaceRow>& rows) {
    nlohmann::ordered_json faces = nlohmann::ordered_json::array();
    for (const FaceRow& row : rows) {
        nlohmann::ordered_json face = {{"index", row.Index}, {"opened", row.Opened}};
        if (row.Opened) {
            face["family"] = ToUtf8(row.Family);
            face["style"] = ToUtf8(row.Style);
            face["scalable"] = row.Scalable;
            face["strikes"] = row.Strikes;
            face["codes"] = row.Codes;
            nlohmann::ordered_json charmaps = nlohmann::ordered_json::array();
            for (const FaceRow::Charmap& charmap : row.Charmaps) {
                charmaps.push_back(
                    {{"name", charmap.Name}, {"platform", charmap.Platform}, {"encoding", charmap.Encoding}});
            }
            face["charmaps"] = charmaps;
            // "charmap" is the default choice, beside the full list in "charmaps"; no choice is
            // written as null, not as an empty string.
            face["charmap"] = row.Default.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(row.Default);
        }
        faces.push_back(face);
    }
    // The same four keys as the refusal document in RunFaces, where "faces" is null and "message"
    // is set; a key added to one belongs in the other.
    return {{"font", ToUtf8(font)}, {"charset", charset}, {"faces", faces}, {"message", nullptr}};
}

// Checks the charset before touching the font, then the file, then face 0; a failure at any of
// these ends the command. A later face that fails only marks its own row.
int RunFaces(const ParsedArguments& arguments) {
    const std::string& font = arguments.Positionals[0];
    const std::string charset = arguments.Has("--charset") ? *arguments.Value("--charset") : kLatin1Charset;
    std::uint32_t characters[256];
    std::string error;
    if (!CharsetCharacters(charset, characters, error)) {
        return ReportUsageError(error, &kFacesCommand);
    }
    const bool json = arguments.Has("--json");
    // A font that cannot be listed: its reason on standard error, and with
    // --json a document that says so.
    auto refuse = [&](const std::vector<std::string>& reasons) {
        PrintMessages(reasons, "quillorc: " + font);
        if (json) {
            std::string message;
            for (const std::string& reason : reasons) {
                // Several reasons become one string, a line each: "a" and "b" give "a\nb".
                message += (message.empty() ? "" : "\n") + reason;
            }
            PrintJson({{"font", ToUtf8(font)}, {"charset", charset}, {"faces", nullptr}, {"message", ToUtf8(message)}});
        }
        return kExitFailure;
    };
    if (std::optional<std::string> problem = FontFileProblem(font)) {
        return refuse({*problem});
    }
    // The first face with the core's loading, so that a bad file gets its words.
    FontState state;
    MessageList log;
    // Besides describing face 0, state supplies the library handle and the face count for the loop
    // below, so it must stay alive until the loop ends.
    LoadFontFace(state, font.c_str(), 0, log);
    if (!state.FaceReady) {
        return refuse(log.Messages);
    }
    std::vector<FaceRow> rows = {DescribeFace(state.Face, 0, characters)};
    bool allOpened = true;
    // Starts at 1 because face 0 is already in rows; a file with a single face skips the loop.
    for (long index = 1; index < state.Face->num_faces; ++index) {
        FT_Face face = nullptr;
        if (OpenFontFaceByName(state.Library, font.c_str(), index, &face) != 0) {
            // The failed face keeps its place in the list, so row n is always face n.
            FaceRow row;
            row.Index = index;
            rows.push_back(row);
            allOpened = false;
            continue;
        }
        rows.push_back(DescribeFace(face, index, characters));
        // Closed only after DescribeFace has copied the names, which belong to the face.
        // state.Face is not closed here, as it was not opened here.
        FT_Done_Face(face);
    }
    if (json) {
        PrintJson(FacesJson(font, charset, rows));
    } else {
        PrintTable(rows, charset);
    }
    // With three faces of which one fails, all three rows are printed and the exit code is still
    // failure.
    return allOpened ? kExitSuccess : kExitFailure;
}

}  // namespace

// Stands outside the unnamed namespace, and is the way to RunFaces, which is inside it. RunFaces
// reads Positionals[0] unchecked, so FONT must be present before it is called.
const CommandSpec kFacesCommand = {
    "faces",
    "FONT [options]",
    "Lists the faces of FONT: family, style, scalable or not, a bitmap face's strike sizes in pixels\n"
    "  (the only sizes at which it converts), how many of the 256 codes it maps and its charmaps.",
    1,
    1,
    {
        kCharsetOption,
        kJsonOption,
    },
    RunFaces,
};
