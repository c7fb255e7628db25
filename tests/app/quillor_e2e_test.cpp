// Quillor.exe end to end: the real program in the test prefix, worked through its
// real controls and common file choosers, its settings read from and written to
// the prefix's registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "bmf_format.h"
#include "file_names.h"
#include "font_face.h"
#include "quillor_driver.h"
#include "resource.h"

using namespace quillor_test;

namespace {

const std::string kDejaVuSans = WindowsPath(QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf");
const std::string kDejaVuSerifBold = WindowsPath(QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSerif-Bold.ttf");
const std::string kMicroHei = WindowsPath(QUILLOR_SYSTEM_FONT_DIR "/truetype/wqy/wqy-microhei.ttc");
const std::string kOutDir = WindowsPath(QUILLOR_APP_OUT_DIR);
const char kDefaultFontPath[] = "C:\\Windows\\Fonts\\ARIALN.ttf";
// What the start-up load says when the font is not there (the default's is not in the prefix).
const std::string kNotOpened =
    "Error reading font - the font file could not ... be opened or read, or simply that it is broken...\r\n";

std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper takes the values of an unsigned char or EOF; a negative char, as in a path with
        // bytes above 127, would be outside its range.
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Deletes what an earlier run left under this name, so a file found there later was written by
// this case. Call it before the program writes, since a second call with the same name would
// delete the result.
std::string OutPath(const char* name) {
    ::CreateDirectoryA(kOutDir.c_str(), nullptr);
    // CreateDirectoryA makes just the last folder of kOutDir, so its parent has to exist; the call
    // failing because the folder is already there does no harm.
    std::string path = kOutDir + "\\" + name;
    ::DeleteFileA(path.c_str());
    return path;
}

// Takes the core's messages when it runs inside the test. It joins the texts as they come and
// drops the two flags, so a message reads "Done converting font." here, while the dialog's log
// shows the same words followed by "\r\n".
class CapturedLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Text += text; }
    std::string Text;
};

// Each case starts from no settings (or what it sets up) and leaves no process.
class QuillorApp : public ::testing::Test {
protected:
    // GoogleTest runs this before the body, so a case that needs stored values writes them in its
    // body, ahead of StartQuillor.
    void SetUp() override { settings::Clear(); }

    // A fatal assertion in a helper returns from that helper alone; the calling case goes on with
    // the failure recorded.
    void StartQuillor() { ASSERT_TRUE(m_app.Start(QUILLOR_EXE)) << "no \"Quillor\" dialog came up"; }

    // Cases read the registry after this call, because the program stores its values on closing.
    // Waiting for the process to end also means that nothing is still being written.
    void CloseQuillor() {
        // Starts as something other than 0, so an exit code that was not filled in can't pass for
        // success.
        DWORD exitCode = 12345;
        ASSERT_TRUE(m_app.CloseAndWait(exitCode)) << "Quillor did not end after WM_CLOSE";
        EXPECT_EQ(exitCode, 0u);
    }

    // "Edit", then the font chooser accepts path.
    void ChooseFont(const std::string& path) {
        // Click has to return while the modal chooser is still open, as this same thread then
        // looks for the chooser and fills it in.
        Click(m_app.Item(IDC_EDIT_FONT));
        Chooser chooser;
        ASSERT_TRUE(FindChooser(m_app, chooser)) << "no font chooser";
        ASSERT_TRUE(chooser.Accept(path)) << "font chooser did not close";
        // The chooser being gone does not mean that the dialog has finished with the chosen path,
        // so callers read the fields only after this.
        ASSERT_TRUE(m_app.Sync());
    }

    // "Go" and the output chooser accepts path; waits until the log has grown.
    void ConvertTo(const std::string& path) {
        // Measured before the click, so that even an immediate message counts as growth. The
        // length is compared and not the text, because repeated conversions append the same words:
        // the no-font message is 37 characters with its line end, so a second call waits for more
        // than 37.
        size_t before = Log().size();
        Click(m_app.Item(IDC_GO));
        Chooser chooser;
        ASSERT_TRUE(FindChooser(m_app, chooser)) << "no output chooser";
        ASSERT_TRUE(chooser.Accept(path)) << "output chooser did not close";
        ASSERT_TRUE(WaitUntil([&] { return Log().size() > before; })) << "the log shows nothing new";
        ASSERT_TRUE(m_app.Sync());
    }

    std::string Text(int id) const { return GetText(m_app.Item(id)); }
    std::string Log() const { return GetText(m_app.Item(IDC_LOG)); }

    // GoogleTest builds a new fixture object for every case, so no process or window handle passes
    // from one case to the next.
    QuillorProcess m_app;
};

TEST_F(QuillorApp, FirstStartShowsDefaultsAndAnInvalidFaceAndSavesAllFiveValuesOnClose) {
    StartQuillor();
    EXPECT_EQ(Text(IDC_FONT_PATH), kDefaultFontPath);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "<INVALID>");
    EXPECT_EQ(Text(IDC_STYLE_NAME), "<INVALID>");
    EXPECT_FALSE(IsVisible(m_app.Item(IDC_FACE_INDEX_SPIN)));
    EXPECT_FALSE(IsVisible(m_app.Item(IDC_HEIGHT_SPIN)));
    EXPECT_TRUE(IsVisible(m_app.Item(IDC_FACE_INDEX_EDIT)));
    EXPECT_TRUE(IsVisible(m_app.Item(IDC_HEIGHT_EDIT)));
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "");
    EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "");
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "");
    // The default font is not there: the start-up load says so once the log panel exists.
    EXPECT_EQ(Log(), kNotOpened);
    EXPECT_TRUE(IsEnabled(m_app.Item(IDC_EDIT_FONT)));
    EXPECT_EQ(GetText(m_app.Dialog()), "Quillor");

    CloseQuillor();
    std::string text;
    DWORD value = 0, type = 0;
    ASSERT_TRUE(settings::GetString("FontPath", text, &type));
    EXPECT_EQ(text, kDefaultFontPath);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_TRUE(settings::GetString("LastOutputFile", text, &type));
    EXPECT_EQ(text, "arial.bmf");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    struct {
        const char* Name;
        DWORD Value;
    } dwords[] = {{"DPI", 72}, {"FaceIndex", 0}, {"Height", 768}};
    for (const auto& expected : dwords) {
        SCOPED_TRACE(expected.Name);
        ASSERT_TRUE(settings::GetDword(expected.Name, value, &type));
        EXPECT_EQ(value, expected.Value);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    }
}

TEST_F(QuillorApp, ChoosingAFontShowsItsNamesAndRanges) {
    StartQuillor();
    Click(m_app.Item(IDC_EDIT_FONT));
    Chooser chooser;
    ASSERT_TRUE(FindChooser(m_app, chooser));
    // The chooser may show the proposed path whole or only its file name.
    EXPECT_FALSE(chooser.FileName().empty());
    EXPECT_NE(std::string(kDefaultFontPath).find(chooser.FileName()), std::string::npos) << chooser.FileName();
    EXPECT_EQ(chooser.FilterNames(), (std::vector<std::string>{"True Type font file (*.ttf)", "All files (*.*) "}));
    ASSERT_TRUE(chooser.Accept(kDejaVuSans));
    ASSERT_TRUE(m_app.Sync());

    EXPECT_EQ(Text(IDC_FONT_PATH), kDejaVuSans);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans");
    EXPECT_EQ(Text(IDC_STYLE_NAME), "Book");
    EXPECT_TRUE(IsVisible(m_app.Item(IDC_FACE_INDEX_SPIN)));
    EXPECT_TRUE(IsVisible(m_app.Item(IDC_HEIGHT_SPIN)));
    EXPECT_EQ(GetSpinRange(m_app.Item(IDC_FACE_INDEX_SPIN)), std::make_pair(0, 0));
    EXPECT_EQ(GetSpinRange(m_app.Item(IDC_HEIGHT_SPIN)), std::make_pair(1, 16320));
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "0");
    EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "768");
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 12.000 points)");
    EXPECT_EQ(Log(), kNotOpened) << "only the first run's word about the default font";
    CloseQuillor();
}

TEST_F(QuillorApp, StepsThroughTheFacesOfACollectionAndKeepsTheIndexForTheSameFileInOtherCase) {
    StartQuillor();
    ChooseFont(kMicroHei);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei");
    EXPECT_EQ(GetSpinRange(m_app.Item(IDC_FACE_INDEX_SPIN)), std::make_pair(0, 1));

    // The up arrow in the buddy steps the up-down control: face 1 opens.
    PressKey(m_app.Item(IDC_FACE_INDEX_EDIT), VK_UP);
    ASSERT_TRUE(m_app.Sync());
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "1");
    // A step beyond the range changes nothing.
    PressKey(m_app.Item(IDC_FACE_INDEX_EDIT), VK_UP);
    ASSERT_TRUE(m_app.Sync());
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "1");

    // The same file in other letter case keeps face 1; another file starts at 0.
    ChooseFont(Upper(kMicroHei));
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "1");
    ChooseFont(kDejaVuSerifBold);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Serif");
    EXPECT_EQ(Text(IDC_STYLE_NAME), "Bold");
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "0");

    // A face index typed into its field reopens the face.
    ChooseFont(kMicroHei);
    SelectAll(m_app.Item(IDC_FACE_INDEX_EDIT));
    TypeDigits(m_app.Item(IDC_FACE_INDEX_EDIT), "1");
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Log(), kNotOpened);
    CloseQuillor();
    DWORD faceIndex = 0;
    ASSERT_TRUE(settings::GetDword("FaceIndex", faceIndex));
    EXPECT_EQ(faceIndex, 1u);
}

TEST_F(QuillorApp, TypedHeightsAreClampedSelectedAndShownInPoints) {
    StartQuillor();
    ChooseFont(kDejaVuSans);
    HWND height = m_app.Item(IDC_HEIGHT_EDIT);
    // A value out of range is replaced by the nearest limit and selected whole, so that further
    // typing overwrites it; a value in range keeps the caret at its end. For "20000" the first
    // four digits stay in range and the fifth brings 16320, selected from 0 to 5. The labels are
    // sixty-fourths rounded to three places: 1 / 64 = 0.015625 shows as 0.016. Keep 999 as the
    // last row, because the key press after the loop steps on from it to 1000.
    struct Case {
        const char* Typed;
        const char* Shown;
        const char* Label;
        std::pair<int, int> Selection;
    } cases[] = {
        {"0", "1", "(i.e. 0.016 points)", {0, 1}},
        {"20000", "16320", "(i.e. 255.000 points)", {0, 5}},
        {"999", "999", "(i.e. 15.609 points)", {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.Typed);
        // Selects what the previous row left, so each row starts from its own digits.
        SelectAll(height);
        TypeDigits(height, c.Typed);
        EXPECT_EQ(GetText(height), c.Shown);
        EXPECT_EQ(GetSelection(height), c.Selection);
        EXPECT_EQ(Text(IDC_HEIGHT_LABEL), c.Label);
    }
    // The spin control steps the height without reopening anything, past 999
    // too: the buddy's text carries no thousands separator that the field
    // would reject.
    PressKey(height, VK_UP);
    ASSERT_TRUE(m_app.Sync());
    EXPECT_EQ(GetText(height), "1000");
    // 1000 / 64 = 15.625, so the label follows a step of the spin control as it follows typing.
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 15.625 points)");
    CloseQuillor();
    DWORD stored = 0;
    ASSERT_TRUE(settings::GetDword("Height", stored));
    EXPECT_EQ(stored, 1000u);
}

TEST_F(QuillorApp, GoWritesTheFileThatTheConversionCoreWritesForTheSameSettings) {
    const std::string proposed = OutPath("proposed.bmf");
    settings::SetString("LastOutputFile", proposed);
    settings::SetDword("DPI", 96);
    settings::SetDword("Height", 1000);
    StartQuillor();
    ChooseFont(kDejaVuSans);

    Click(m_app.Item(IDC_GO));
    Chooser chooser;
    ASSERT_TRUE(FindChooser(m_app, chooser));
    // The chooser may show the proposed path whole or only its file name.
    EXPECT_NE(proposed.find(chooser.FileName()), std::string::npos) << chooser.FileName();
    EXPECT_FALSE(chooser.FileName().empty());
    EXPECT_EQ(chooser.FilterNames(), (std::vector<std::string>{"BMF Files (*.bmf)", "All files (*.*) "}));
    const std::string output = OutPath("dejavu-sans.bmf");
    ASSERT_TRUE(chooser.Accept(output));
    ASSERT_TRUE(WaitUntil([&] { return Log().find(" codes unavailable.") != std::string::npos; }))
        << "log: " << Log();
    // The log is complete before "Go" has finished: it then throws away the
    // input that came during the conversion, answering the messages sent to
    // it meanwhile (these reads among them), and only after that enables the
    // font button again.
    EXPECT_TRUE(WaitUntil([&] { return IsEnabled(m_app.Item(IDC_EDIT_FONT)); }));
    const std::string logText = Log();
    EXPECT_TRUE(IsEnabled(m_app.Item(IDC_GO)));
    CloseQuillor();

    std::vector<std::uint8_t> written = ReadFileBytes(output);
    EXPECT_EQ(logText, kNotOpened + "Done converting font.\r\n" + quillor_test::WrittenLine(output, written) + "\r\n");
    ASSERT_GE(written.size(), kBmfHeaderSize);
    // It decodes: header, one record per code in ascending order, one block each, nothing after.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "FONT");
    size_t count = written[4];
    size_t blocks = kBmfHeaderSize + kBmfGlyphMetricsSize * count;
    ASSERT_GT(count, 100u);
    size_t position = blocks;
    int previousCode = -1;
    for (size_t i = 0; i < count; ++i) {
        const std::uint8_t* record = &written[kBmfHeaderSize + kBmfGlyphMetricsSize * i];
        EXPECT_GT(static_cast<int>(record[0]), previousCode);
        previousCode = record[0];
        ASSERT_LE(position + 2, written.size());
        std::uint8_t width = written[position], rows = written[position + 1];
        EXPECT_EQ(static_cast<std::uint8_t>(record[4] - record[2]), width) << "code " << int(record[0]);
        EXPECT_EQ(static_cast<std::uint8_t>(record[5] - record[3]), rows) << "code " << int(record[0]);
        position += 2 + size_t(width) * rows;
    }
    EXPECT_EQ(position, written.size());

    // And it is exactly what the core writes for this face at height 1000 and 96 dpi.
    FontState font;
    CapturedLog log;
    LoadFontFace(font, kDejaVuSans.c_str(), 0, log);
    const std::string expectedPath = OutPath("dejavu-sans-expected.bmf");
    ConvertFontToBmf(font, 1000, 96, expectedPath.c_str(), log);
    EXPECT_EQ(log.Text, "Done converting font." + quillor_test::WrittenLine(expectedPath, ReadFileBytes(expectedPath)));
    EXPECT_TRUE(written == ReadFileBytes(expectedPath)) << "the program's file differs from the core's";

    std::string lastOutput;
    ASSERT_TRUE(settings::GetString("LastOutputFile", lastOutput));
    EXPECT_EQ(lastOutput, output);
}

TEST_F(QuillorApp, GoWithNoFaceOpenSaysSoAtOnceWithoutAskingForAFile) {
    StartQuillor();
    ASSERT_EQ(Text(IDC_FAMILY_NAME), "<INVALID>");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        Click(m_app.Item(IDC_GO));
        std::string expected = kNotOpened;
        for (int i = 0; i < press; ++i) {
            expected += "Error writing font - no font loaded\r\n";  // each on a line of its own
        }
        ASSERT_TRUE(WaitUntil([&] { return Log() == expected; })) << Log();
        // The message comes from the click's handler, which would have opened the chooser first.
        EXPECT_EQ(m_app.WaitForOtherWindow(0), nullptr) << "a chooser came up";
        EXPECT_TRUE(IsEnabled(m_app.Item(IDC_EDIT_FONT)));
    }
    CloseQuillor();
    std::string lastOutput;
    ASSERT_TRUE(settings::GetString("LastOutputFile", lastOutput));
    EXPECT_EQ(lastOutput, "arial.bmf") << "no file was chosen";
}

TEST_F(QuillorApp, EscapeAndACancelledChooserChangeNothingAndEnterRunsGo) {
    StartQuillor();
    ChooseFont(kDejaVuSans);
    HWND height = m_app.Item(IDC_HEIGHT_EDIT);

    // Escape goes through the dialog manager (posted, as from the keyboard); the
    // keys typed after it arrive only once it has been handled.
    PostKeyDown(height, VK_ESCAPE);
    PostKeyUp(height, VK_ESCAPE);
    ::PostMessageA(height, EM_SETSEL, 0, -1);
    PostKeyDown(height, '5');
    ASSERT_TRUE(WaitUntil([&] { return GetText(height) == "5"; })) << GetText(height);
    PostKeyUp(height, '5');
    ASSERT_TRUE(WaitUntil([&] { return Text(IDC_HEIGHT_LABEL) == "(i.e. 0.078 points)"; }));
    EXPECT_TRUE(m_app.IsRunning());
    EXPECT_TRUE(IsWindow(m_app.Dialog()));

    // Enter in a numeric field presses the default button, "Go": its chooser comes up.
    PostKeyDown(height, VK_RETURN);
    PostKeyUp(height, VK_RETURN);
    Chooser chooser;
    ASSERT_TRUE(FindChooser(m_app, chooser)) << "Enter did not run \"Go\"";
    ASSERT_TRUE(chooser.Cancel());
    ASSERT_TRUE(m_app.Sync());
    EXPECT_EQ(Log(), kNotOpened);

    // A cancelled font chooser changes nothing.
    Click(m_app.Item(IDC_EDIT_FONT));
    ASSERT_TRUE(FindChooser(m_app, chooser));
    ASSERT_TRUE(chooser.Cancel());
    ASSERT_TRUE(m_app.Sync());
    EXPECT_EQ(Text(IDC_FONT_PATH), kDejaVuSans);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans");
    CloseQuillor();

    std::string lastOutput;
    ASSERT_TRUE(settings::GetString("LastOutputFile", lastOutput));
    EXPECT_EQ(lastOutput, "arial.bmf");
}

// The prefix's ANSI code page is 1252, which holds none of these letters: a
// folder in Cyrillic, a font file in CJK, an output file in Greek.
TEST_F(QuillorApp, NamesOutsideTheAnsiCodePageOpenConvertAndAreRemembered) {
    ASSERT_EQ(::GetACP(), 1252u);
    ::CreateDirectoryA(kOutDir.c_str(), nullptr);
    const std::string folder = kOutDir + "\\Шрифты";
    ::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr);
    const std::string font = folder + "\\字体 DejaVu.ttf";
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(kDejaVuSans).c_str(), WideFromUtf8(font).c_str(), FALSE));
    const std::string output = folder + "\\Έξοδος.bmf";
    ::DeleteFileW(WideFromUtf8(output).c_str());

    StartQuillor();
    ChooseFont(font);
    EXPECT_EQ(Text(IDC_FONT_PATH), font);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans");
    EXPECT_EQ(Text(IDC_STYLE_NAME), "Book");
    ConvertTo(output);
    // Then "Wrote <the name>...", whose letters the log's ANSI text read from here cannot show.
    EXPECT_EQ(Log().rfind(kNotOpened + "Done converting font.\r\nWrote ", 0), 0u) << Log();
    CloseQuillor();

    // What the core writes from the system folder's copy, byte for byte.
    FontState face;
    CapturedLog log;
    int loaded = -1;
    LoadFontFace(face, kDejaVuSans.c_str(), 0, loaded, log);
    const std::string expectedPath = OutPath("unicode-names-expected.bmf");
    ConvertFontToBmf(face, 768, 72, expectedPath.c_str(), log);
    const std::vector<std::uint8_t> written = ReadFileBytes(output);
    EXPECT_GT(written.size(), kBmfHeaderSize);
    EXPECT_TRUE(written == ReadFileBytes(expectedPath)) << "the program's file differs from the core's";

    // Stored as text (REG_SZ) that reads back whole, and shown again at the next start.
    std::string stored;
    DWORD type = 0;
    ASSERT_TRUE(settings::GetString("FontPath", stored, &type));
    EXPECT_EQ(stored, font);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_TRUE(settings::GetString("LastOutputFile", stored));
    EXPECT_EQ(stored, output);
    QuillorProcess second;
    ASSERT_TRUE(second.Start(QUILLOR_EXE));
    EXPECT_EQ(GetText(second.Item(IDC_FONT_PATH)), font);
    EXPECT_EQ(GetText(second.Item(IDC_FAMILY_NAME)), "DejaVu Sans");
    DWORD exitCode = 1;
    ASSERT_TRUE(second.CloseAndWait(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// The prefix's dpi (HKCU\Control Panel\Desktop LogPixels) for one case; the
// default comes back whatever happens.
class PrefixDpi {
public:
    PrefixDpi() = default;
    ~PrefixDpi() { ::RegDeleteKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels"); }
    PrefixDpi(const PrefixDpi&) = delete;
    PrefixDpi& operator=(const PrefixDpi&) = delete;
    void Set(DWORD dpi) {
        ::RegSetKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
};

struct ChildWindow {
    int Id;
    RECT Rect;  // screen coordinates
};

BOOL CALLBACK AddVisibleChild(HWND window, LPARAM param) {
    if (::IsWindowVisible(window)) {
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        reinterpret_cast<std::vector<ChildWindow>*>(param)->push_back({::GetDlgCtrlID(window), rect});
    }
    return TRUE;
}

std::string Describe(const ChildWindow& child) {
    char text[96];
    std::snprintf(text, sizeof text, "control %d at (%ld, %ld)-(%ld, %ld)", child.Id, child.Rect.left, child.Rect.top,
                  child.Rect.right, child.Rect.bottom);
    return text;
}

// Checked by the controls' rectangles. The two numeric fields keep their
// places beside their spin controls and each other, frames touching: an
// overlap no thicker than a frame (two pixels at 96 dpi) is not a cover.
TEST_F(QuillorApp, AtTheCommonDpiSettingsNoControlCoversAnother) {
    PrefixDpi prefixDpi;
    LONG buttonHeightAt96 = 0;
    for (DWORD dpi : {96u, 120u, 144u, 192u}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        prefixDpi.Set(dpi);
        settings::Clear();
        settings::SetString("FontPath", kDejaVuSans);
        QuillorProcess app;
        ASSERT_TRUE(app.Start(QUILLOR_EXE));
        ASSERT_EQ(GetText(app.Item(IDC_FAMILY_NAME)), "DejaVu Sans");

        RECT client = {};
        ::GetClientRect(app.Dialog(), &client);
        ::MapWindowPoints(app.Dialog(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        // The setting took: the template's controls grow with the dpi.
        RECT edit = {};
        ::GetWindowRect(app.Item(IDC_EDIT_FONT), &edit);
        if (dpi == 96) {
            buttonHeightAt96 = edit.bottom - edit.top;
        } else {
            EXPECT_GE((edit.bottom - edit.top) * 96, buttonHeightAt96 * static_cast<LONG>(dpi) * 9 / 10);
        }
        const LONG frame = static_cast<LONG>((2 * dpi + 95) / 96);
        std::vector<ChildWindow> children;
        ::EnumChildWindows(app.Dialog(), AddVisibleChild, reinterpret_cast<LPARAM>(&children));
        EXPECT_EQ(children.size(), 16u);  // the template's 14 and the two fields
        for (size_t i = 0; i < children.size(); ++i) {
            RECT inside = {};
            ::IntersectRect(&inside, &children[i].Rect, &client);
            EXPECT_TRUE(::EqualRect(&inside, &children[i].Rect)) << Describe(children[i]) << " leaves the window";
            for (size_t j = i + 1; j < children.size(); ++j) {
                RECT overlap = {};
                ::IntersectRect(&overlap, &children[i].Rect, &children[j].Rect);
                EXPECT_TRUE(overlap.right - overlap.left <= frame || overlap.bottom - overlap.top <= frame)
                    << Describe(children[i]) << " covers " << Describe(children[j]);
            }
        }

        // The About box follows: its controls inside it, none over another.
        ::PostMessageA(app.Dialog(), WM_SYSCOMMAND, 0x0020, 0);
        HWND about = app.WaitForWindow("About Quillor");
        ASSERT_NE(about, nullptr);
        RECT aboutClient = {};
        ::GetClientRect(about, &aboutClient);
        ::MapWindowPoints(about, nullptr, reinterpret_cast<POINT*>(&aboutClient), 2);
        std::vector<ChildWindow> aboutChildren;
        ::EnumChildWindows(about, AddVisibleChild, reinterpret_cast<LPARAM>(&aboutChildren));
        EXPECT_GE(aboutChildren.size(), 4u);
        for (size_t i = 0; i < aboutChildren.size(); ++i) {
            RECT inside = {};
            ::IntersectRect(&inside, &aboutChildren[i].Rect, &aboutClient);
            EXPECT_TRUE(::EqualRect(&inside, &aboutChildren[i].Rect)) << Describe(aboutChildren[i]) << " leaves About";
            for (size_t j = i + 1; j < aboutChildren.size(); ++j) {
                RECT overlap = {};
                EXPECT_FALSE(::IntersectRect(&overlap, &aboutChildren[i].Rect, &aboutChildren[j].Rect))
                    << Describe(aboutChildren[i]) << " covers " << Describe(aboutChildren[j]) << " in About";
            }
        }
        Click(::GetDlgItem(about, IDOK));
        ASSERT_TRUE(WaitUntil([about] { return !::IsWindow(about); }));
        ASSERT_TRUE(WaitUntil([&app] { return IsEnabled(app.Dialog()); }));

        DWORD exitCode = 1;
        ASSERT_TRUE(app.CloseAndWait(exitCode));
    }
}

// Waits until every message posted to the program before has been handled,
// and whatever those posted in turn as well: two selections in the height
// field, each posted only when the one before has shown.
void AwaitPostedMessages(HWND heightField) {
    for (int end = 1; end <= 2; ++end) {
        ::PostMessageA(heightField, EM_SETSEL, 0, end);
        ASSERT_TRUE(WaitUntil([&] { return GetSelection(heightField) == std::make_pair(0, end); }));
    }
}

TEST_F(QuillorApp, EscapeNeverClosesTheDialogWhereverTheFocusIsWhileTheCloseBoxAndAltF4Do) {
    settings::SetString("FontPath", kDejaVuSans);
    StartQuillor();
    HWND height = m_app.Item(IDC_HEIGHT_EDIT);
    ASSERT_EQ(GetText(height), "768");
    for (int id : {IDC_EDIT_FONT, IDC_FACE_INDEX_EDIT, IDC_HEIGHT_EDIT, IDC_GO, IDC_LOG}) {
        SCOPED_TRACE("Escape on control " + std::to_string(id));
        PostKeyDown(m_app.Item(id), VK_ESCAPE);
        PostKeyUp(m_app.Item(id), VK_ESCAPE);
        AwaitPostedMessages(height);
        ASSERT_TRUE(m_app.IsRunning());
        ASSERT_TRUE(::IsWindowVisible(m_app.Dialog()));
    }
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans");

    // The close box (the system's close command) ends the program and saves.
    SelectAll(height);
    TypeDigits(height, "640");
    ::PostMessageA(m_app.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(m_app.WaitForExit(exitCode));
    EXPECT_EQ(exitCode, 0u);
    DWORD stored = 0;
    ASSERT_TRUE(settings::GetDword("Height", stored));
    EXPECT_EQ(stored, 640u);

    // Alt+F4, with the focus in the log panel.
    QuillorProcess second;
    ASSERT_TRUE(second.Start(QUILLOR_EXE));
    ::PostMessageA(second.Item(IDC_LOG), WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
    ::PostMessageA(second.Item(IDC_LOG), WM_SYSKEYUP, VK_F4, 1 | (1 << 29) | (3u << 30));
    exitCode = 1;
    ASSERT_TRUE(second.WaitForExit(exitCode)) << "Alt+F4 did not close the program";
    EXPECT_EQ(exitCode, 0u);
}

// What the fields show is what converts and what is saved again.
TEST_F(QuillorApp, StoredValuesOutOfRangeAreBroughtIntoTheirFieldsAsTheyAreRead) {
    struct Case {
        const char* Name;
        std::string Font;
        DWORD FaceIndex, Height, Dpi;
        const char* FaceText;
        const char* HeightText;
        const char* Label;
        const char* Family;
        DWORD SavedDpi;
    } cases[] = {
        {"Height 100000", kDejaVuSans, 0, 100000, 72, "0", "16320", "(i.e. 255.000 points)", "DejaVu Sans", 72},
        {"Height 0", kDejaVuSans, 0, 0, 72, "0", "1", "(i.e. 0.016 points)", "DejaVu Sans", 72},
        {"Height and DPI at the 32-bit end", kDejaVuSans, 0, 0x7FFFFFFF, 0x7FFFFFFF, "0", "16320",
         "(i.e. 255.000 points)", "DejaVu Sans", 2400},
        {"FaceIndex -1", kDejaVuSans, 0xFFFFFFFF, 768, 0, "0", "768", "(i.e. 12.000 points)", "DejaVu Sans", 72},
        {"FaceIndex beyond the last face", kMicroHei, 7, 768, 96, "1", "768", "(i.e. 12.000 points)",
         "WenQuanYi Micro Hei Mono", 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        settings::Clear();
        settings::SetString("FontPath", c.Font);
        settings::SetDword("FaceIndex", c.FaceIndex);
        settings::SetDword("Height", c.Height);
        settings::SetDword("DPI", c.Dpi);
        QuillorProcess app;
        ASSERT_TRUE(app.Start(QUILLOR_EXE));
        EXPECT_EQ(GetText(app.Item(IDC_FAMILY_NAME)), c.Family);
        EXPECT_EQ(GetText(app.Item(IDC_FACE_INDEX_EDIT)), c.FaceText);
        EXPECT_EQ(GetText(app.Item(IDC_HEIGHT_EDIT)), c.HeightText);
        EXPECT_EQ(GetText(app.Item(IDC_HEIGHT_LABEL)), c.Label);
        EXPECT_EQ(GetText(app.Item(IDC_LOG)), "");
        DWORD exitCode = 1;
        ASSERT_TRUE(app.CloseAndWait(exitCode));
        DWORD face = 0, height = 0, dpi = 0;
        ASSERT_TRUE(settings::GetDword("FaceIndex", face));
        ASSERT_TRUE(settings::GetDword("Height", height));
        ASSERT_TRUE(settings::GetDword("DPI", dpi));
        EXPECT_EQ(std::to_string(face), c.FaceText);
        EXPECT_EQ(std::to_string(height), c.HeightText);
        EXPECT_EQ(dpi, c.SavedDpi);
    }

    // Go converts at the height shown: the core's file at 16320 exactly.
    settings::Clear();
    settings::SetString("FontPath", kDejaVuSans);
    settings::SetDword("Height", 100000);
    StartQuillor();
    const std::string output = OutPath("stored-height-100000.bmf");
    ConvertTo(output);
    ASSERT_TRUE(WaitUntil([&] { return Log().find("Done converting font.") != std::string::npos; })) << Log();
    CloseQuillor();
    FontState font;
    CapturedLog log;
    int loaded = -1;
    LoadFontFace(font, kDejaVuSans.c_str(), 0, loaded, log);
    const std::string expectedPath = OutPath("stored-height-16320-expected.bmf");
    ConvertFontToBmf(font, 16320, 72, expectedPath.c_str(), log);
    EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(expectedPath)) << "not converted at the height shown";
}

// The first load happens before the log panel exists; what it says shows there
// once it does.
TEST_F(QuillorApp, WhatTheStartUpLoadSaysAppearsInTheLog) {
    settings::SetString("FontPath", kOutDir + "\\no-such-font.ttf");
    StartQuillor();
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "<INVALID>");
    EXPECT_EQ(Log(), kNotOpened);
    // And later messages follow it on lines of their own.
    ChooseFont(kDejaVuSans);
    const std::string output = OutPath("after-start-up-message.bmf");
    ConvertTo(output);
    ASSERT_TRUE(WaitUntil([&] { return Log().find(" codes unavailable.") != std::string::npos; })) << Log();
    EXPECT_EQ(Log(), kNotOpened + "Done converting font.\r\n" +
                         quillor_test::WrittenLine(output, ReadFileBytes(output)) + "\r\n");
    CloseQuillor();
}

TEST_F(QuillorApp, ASecondStartReadsBackWhatTheFirstSaved) {
    StartQuillor();
    ChooseFont(kMicroHei);
    PressKey(m_app.Item(IDC_FACE_INDEX_EDIT), VK_UP);
    SelectAll(m_app.Item(IDC_HEIGHT_EDIT));
    // 640 / 64 gives the round 10.000 points expected from the second start.
    TypeDigits(m_app.Item(IDC_HEIGHT_EDIT), "640");
    const std::string output = OutPath("second-start.bmf");
    ConvertTo(output);
    CloseQuillor();

    // SetUp clears the settings once per case, so this process starts with what the first one
    // saved. The first has ended by now, which keeps its windows from being mistaken for the
    // second's.
    QuillorProcess second;
    ASSERT_TRUE(second.Start(QUILLOR_EXE));
    EXPECT_EQ(GetText(second.Item(IDC_FONT_PATH)), kMicroHei);
    EXPECT_EQ(GetText(second.Item(IDC_FAMILY_NAME)), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(GetText(second.Item(IDC_FACE_INDEX_EDIT)), "1");
    EXPECT_EQ(GetText(second.Item(IDC_HEIGHT_EDIT)), "640");
    EXPECT_EQ(GetText(second.Item(IDC_HEIGHT_LABEL)), "(i.e. 10.000 points)");
    Click(second.Item(IDC_GO));
    Chooser chooser;
    ASSERT_TRUE(FindChooser(second, chooser));
    EXPECT_NE(output.find(chooser.FileName()), std::string::npos) << chooser.FileName();
    ASSERT_TRUE(chooser.Cancel());
    DWORD exitCode = 1;
    ASSERT_TRUE(second.CloseAndWait(exitCode));
    EXPECT_EQ(exitCode, 0u);
}

// The system menu's own items, worked from outside as the menu would send them.
TEST_F(QuillorApp, AboutFromTheSystemMenuIsAModalBoxWithTheVersionsThatOkCloses) {
    StartQuillor();
    ::PostMessageA(m_app.Dialog(), WM_SYSCOMMAND, 0x0020, 0);
    // The command is posted because the box is modal: a sent message would not return until the
    // box had closed, and this thread is the one that closes it.
    HWND about = m_app.WaitForWindow("About Quillor");
    ASSERT_NE(about, nullptr) << "no About box";
    EXPECT_EQ(GetText(::GetDlgItem(about, IDC_ABOUT_VERSION)), "Quillor 1.0.0");
    // rfind from position 0 tests for a prefix, which leaves the rest of the library's version
    // free.
    EXPECT_EQ(GetText(::GetDlgItem(about, IDC_ABOUT_FREETYPE)).rfind("FreeType 2.", 0), 0u);
    EXPECT_NE(GetText(::GetDlgItem(about, IDC_ABOUT_LICENCES)).find("MIT License"), std::string::npos);
    EXPECT_EQ(::GetWindow(about, GW_OWNER), m_app.Dialog());
    EXPECT_FALSE(IsEnabled(m_app.Dialog())) << "the box is modal";
    Click(::GetDlgItem(about, IDOK));
    EXPECT_TRUE(WaitUntil([about] { return !::IsWindow(about); }));
    // The owner has to be enabled again, separately from the box being gone, before the dialog can
    // be used and closed as usual.
    EXPECT_TRUE(WaitUntil([this] { return IsEnabled(m_app.Dialog()); }));
    CloseQuillor();
}

TEST_F(QuillorApp, PreviewOfTheLastOutputFollowsEachConversionAndGoesWithTheDialog) {
    StartQuillor();
    ChooseFont(kDejaVuSans);
    // Before anything was written the command opens nothing; sent, it has been
    // handled (and any window it opens made) by the time the call returns.
    DWORD_PTR handled = 0;
    ASSERT_TRUE(::SendMessageTimeoutA(m_app.Dialog(), WM_SYSCOMMAND, 0x0010, 0, SMTO_NORMAL, kWaitMs, &handled));
    EXPECT_EQ(m_app.WaitForWindow("Quillor preview - first.bmf", 0), nullptr);

    const std::string first = OutPath("first.bmf");
    ConvertTo(first);
    ::PostMessageA(m_app.Dialog(), WM_SYSCOMMAND, 0x0010, 0);
    HWND preview = m_app.WaitForWindow("Quillor preview - first.bmf");
    ASSERT_NE(preview, nullptr) << "no preview window";
    EXPECT_EQ(::GetWindow(preview, GW_OWNER), m_app.Dialog());
    EXPECT_TRUE(::GetWindowLongA(preview, GWL_STYLE) & WS_THICKFRAME) << "resizable";
    EXPECT_TRUE(IsEnabled(m_app.Dialog())) << "modeless: the dialog goes on working";

    const std::string second = OutPath("second.bmf");
    ConvertTo(second);
    EXPECT_TRUE(WaitUntil([&] { return GetText(preview) == "Quillor preview - second.bmf"; })) << GetText(preview);
    CloseQuillor();
}

}  // namespace
