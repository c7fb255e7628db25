// What the main dialog offers besides its template, in-process on the real
// window: its system menu's items, files dropped on it (a real HDROP), the
// About box and the preview of the last output.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <richedit.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "about_box.h"
#include "main_dlg_fixture.h"
#include "preview_window.h"
#include "quillor_version.h"
#include "system_menu.h"

using namespace quillor_test;

namespace {

// Drives the main dialog, its two preview windows and the About box with messages and direct
// calls, then checks controls, settings, files and drawn pixels. A typical test opens the dialog
// through the fixture, converts a font into a ScratchFolder, sends a menu command and questions
// the preview. MakeDrop builds the memory block of a file drop. Decode reads a written font
// without the reader's help, and Screenshot supplies the pixels that ExpectGlyphDrawn compares
// with it. Tests that loop over dialog cases call TearDown at the end of a pass, before Open is
// called again.
const std::string kDejaVuSans = QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuSerif = QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSerif.ttf";
// A collection with more than one face. Tests open its face 1, to tell a face index that was kept
// from one that was put back to 0.
const std::string kMicroHei = QUILLOR_SYSTEM_FONT_DIR "/truetype/wqy/wqy-microhei.ttc";
const std::string kNotAFont = QUILLOR_FIXTURE_DIR "/not-a-font.ttf";
const std::string kAllCodes = QUILLOR_FIXTURE_DIR "/all-codes.ttf";

// Wine finds a file whatever the letter case of its path.
std::string Upper(std::string text) {
    for (char& c : text) {
        // toupper is defined only for EOF and values of unsigned char, so a byte of 128 or more in
        // a signed char has to be converted first.
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Registration happens while statics are initialised, before the tests run. GoogleTest owns the
// environment and deletes it; the constant is there only to make the call happen.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A folder of its own under the prefix's temporary folder, emptied and removed at the end.
class ScratchFolder {
public:
    // Empties any folder of the same name that an interrupted run left behind before it creates
    // its own. Two live objects must therefore not share a name, or the second would delete the
    // files of the first.
    explicit ScratchFolder(const char* name) {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        // GetTempPathA ends its result with a backslash, so the name follows directly.
        m_path = std::string(temp) + name;
        Remove(m_path);
        ::CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(m_path); }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }

private:
    // Works from the inside out, because RemoveDirectoryA takes only an empty folder. For a folder
    // that does not exist the search fails, the loop is skipped and the last call has no effect.
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Following these two entries would lead back into this folder or up into its
                // parent. In a do-while loop, continue still evaluates the condition, so the
                // search moves on to the next name.
                if (name == "." || name == "..") {
                    continue;
                }
                std::string path = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    ::DeleteFileA(path.c_str());
                }
            } while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(folder.c_str());
    }
    std::string m_path;
};

// A drop as the shell hands it over: a DROPFILES block with the paths (UTF-8
// here, UTF-16 in the block) after it, each ended by NUL and the list by one
// more. The receiver frees it.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    std::wstring list;
    for (const std::string& path : paths) {
        list += WideFromUtf8(path);
        list += L'\0';
    }
    list += L'\0';
    // The list's length already counts its NULs: the single path "abc" makes 5 wide characters, so
    // 10 bytes follow the DROPFILES header.
    const size_t size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // An HDROP is a handle to global memory, so the block is allocated movable and locked only
    // while it is filled in.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* block = static_cast<DROPFILES*>(::GlobalLock(memory));
    // The offset from the start of the block to the first path; it has to match the block + 1 to
    // which the list is copied below.
    block->pFiles = sizeof(DROPFILES);
    block->pt = {20, 20};
    block->fNC = FALSE;
    // Says that the paths are UTF-16. With FALSE the receiver would read them as ANSI and stop at
    // the first zero byte.
    block->fWide = TRUE;
    std::memcpy(block + 1, list.data(), list.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// The log panel's whole text as the control holds it, in UTF-8.
std::string LogText(HWND log) {
    std::vector<wchar_t> text(64 * 1024, L'\0');
    GETTEXTEX request = {};
    // The size is wanted in bytes, not characters, and covers the terminator.
    request.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    // A rich edit control ends its paragraphs with a CR alone by default; this flag returns CR LF,
    // which the expected log texts contain.
    request.flags = GT_USECRLF;
    // Code page 1200 is UTF-16, which the wide buffer and Utf8FromWide need. Asking for an ANSI
    // page would lose names that the page cannot express.
    request.codepage = 1200;
    ::SendMessageW(log, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(text.data()));
    return Utf8FromWide(text.data());
}

struct MenuItem {
    UINT Id;
    UINT State;
    std::string Text;
    bool Separator;
};

// Walks the menu by position rather than by id, so that separators are listed and the order can be
// checked.
std::vector<MenuItem> SystemMenuItems(HWND window) {
    std::vector<MenuItem> items;
    HMENU menu = ::GetSystemMenu(window, FALSE);
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        // Set up afresh for each item, because the call replaces cch with the length of the text
        // it found.
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back({info.wID, info.fState, text, (info.fType & MFT_SEPARATOR) != 0});
    }
    return items;
}

// An item that is not in the menu counts as not enabled: GetMenuState then returns 0xFFFFFFFF.
bool PreviewItemEnabled(HWND window) {
    UINT state = ::GetMenuState(::GetSystemMenu(window, FALSE), kPreviewCommand, MF_BYCOMMAND);
    return state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

using MainDialogExtras = MainDialogTest;

TEST_F(MainDialogExtras, SystemMenuEndsWithThePreviewsAndAboutAfterASeparator) {
    Open(kDejaVuSans);
    std::vector<MenuItem> items = SystemMenuItems(m_window);
    ASSERT_GE(items.size(), 4u);
    bool hasClose = false;
    for (const MenuItem& item : items) {
        hasClose = hasClose || item.Id == SC_CLOSE;
    }
    EXPECT_TRUE(hasClose) << "the system's own items stay";
    // Points at the fourth item from the end, so last[0] is the separator and last[1] to last[3]
    // are the commands after it.
    const MenuItem* last = &items[items.size() - 4];
    EXPECT_TRUE(last[0].Separator);
    // The ids are written out as numbers here, so a changed constant is noticed. Windows uses the
    // low four bits of a WM_SYSCOMMAND parameter itself, which is why such ids are multiples of
    // 16.
    EXPECT_EQ(last[1].Id, 0x0010u);
    EXPECT_EQ(last[1].Text, "Preview last output");
    EXPECT_TRUE(last[1].State & MFS_GRAYED) << "nothing has been converted yet";
    EXPECT_EQ(last[2].Id, 0x0030u);
    EXPECT_EQ(last[2].Text, "Preview current settings");
    EXPECT_FALSE(last[2].State & MFS_GRAYED);
    EXPECT_EQ(last[3].Id, 0x0020u);
    EXPECT_EQ(last[3].Text, "About Quillor");
    EXPECT_FALSE(last[3].State & MFS_GRAYED);

    // Commands of the system's own go on to it: a minimise still minimises.
    ::SendMessageA(m_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Would fail if the dialog kept WM_SYSCOMMAND messages it does not know instead of handing
    // them on.
    EXPECT_TRUE(::IsIconic(m_window));
}

// Goes through two conversions that write nothing, first for want of a font and then for want of a
// folder, before the one that succeeds. Only the last may enable the item.
TEST_F(MainDialogExtras, PreviewItemIsEnabledOnceAConversionHasWrittenAFile) {
    ScratchFolder folder("quillor-menu");
    Open("Z:\\no\\such\\font.ttf");
    m_dlg->ConvertFont(folder.File("none.bmf").c_str());
    EXPECT_FALSE(PreviewItemEnabled(m_window)) << "no font: nothing written";

    // Setting the path alone loads nothing; LoadFont has to follow before a conversion can use the
    // new font.
    m_dlg->m_Settings.FontPath = kDejaVuSans;
    m_dlg->LoadFont();
    // The subfolder is never created, so the font is good but the output file cannot be opened.
    m_dlg->ConvertFont(folder.File("missing\\out.bmf").c_str());
    EXPECT_FALSE(PreviewItemEnabled(m_window)) << "the output could not be opened";
    // A preview command while greyed (posted by someone) opens nothing.
    ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
    EXPECT_EQ(m_dlg->m_Preview.m_hWnd, nullptr);

    m_dlg->ConvertFont(folder.File("out.bmf").c_str());
    EXPECT_TRUE(PreviewItemEnabled(m_window));
    EXPECT_EQ(m_dlg->m_LastWrittenFile, folder.File("out.bmf"));
}

TEST_F(MainDialogExtras, TheWindowAcceptsFilesOnlyFromRunTimeOn) {
    Open(kDejaVuSans);
    // Without this style bit the system does not offer dropped files to the window. It is read
    // from the live window, after Open.
    EXPECT_TRUE(::GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(MainDialogExtras, AFileDroppedIsTakenAsTheChooserTakesIt) {
    struct Case {
        const char* Name;
        std::string Before;
        // The face selected before the drop. The two cases that start at face 1 differ only in
        // whether the dropped path names the same file.
        DWORD BeforeFace;
        std::string Dropped;
        int FaceIndex;
        const char* Family;
    } cases[] = {
        {"another file starts at face 0", kMicroHei, 1, kDejaVuSans, 0, "DejaVu Sans"},
        {"the same file in other letters keeps the face", kMicroHei, 1,
         Upper(kMicroHei), 1, "WenQuanYi Micro Hei Mono"},
        {"a file that does not open", kDejaVuSans, 0, kNotAFont, 0, "<INVALID>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.Before, c.BeforeFace);
        ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({c.Dropped})), 0);
        // The dropped path is stored as it was given, in its own letter case, and also when the
        // file turns out to be no font.
        EXPECT_EQ(m_dlg->m_Settings.FontPath, c.Dropped);
        EXPECT_EQ(Text(IDC_FONT_PATH), c.Dropped);
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, c.FaceIndex);
        EXPECT_EQ(Text(IDC_FAMILY_NAME), c.Family);
        // This family text marks the case whose file does not open; only there does the test look
        // for an error in the log.
        if (std::string(c.Family) == "<INVALID>") {
            EXPECT_NE(Text(IDC_LOG).find("Error reading font"), std::string::npos) << Text(IDC_LOG);
        } else {
            EXPECT_EQ(Text(IDC_LOG), "") << "one file needs no word";
        }
        // Ends this case's dialog before the next Open. GoogleTest calls TearDown once more after
        // the test body, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(MainDialogExtras, OfSeveralFilesOrAFolderTheFirstFileIsTakenAndTheLogSaysSo) {
    // Holds two fonts and two subfolders. The serif font is copied in first although its name
    // sorts second, so taking files in order of creation would give the wrong one. The font inside
    // c-folder must not be counted when the outer folder is dropped.
    ScratchFolder folder("quillor-drop");
    ::CopyFileA(kDejaVuSerif.c_str(), folder.File("b-serif.ttf").c_str(), FALSE);
    ::CopyFileA(kDejaVuSans.c_str(), folder.File("A-sans.ttf").c_str(), FALSE);
    ::CreateDirectoryA(folder.File("c-folder").c_str(), nullptr);
    ::CreateDirectoryA(folder.File("empty").c_str(), nullptr);
    ::CopyFileA(kDejaVuSerif.c_str(), folder.File("c-folder\\inner.ttf").c_str(), FALSE);

    struct Case {
        const char* Name;
        std::vector<std::string> Dropped;
        std::string Taken;
        const char* Family;
        // The whole expected log text, not a part of it. It is empty where the drop comes to a
        // single file, as with an empty folder followed by one font.
        std::string Note;
    } cases[] = {
        {"two files", {kDejaVuSans, kMicroHei}, kDejaVuSans, "DejaVu Sans",
         "Took the first of the 2 dropped files, " + kDejaVuSans + "; the others were ignored.\r\n"},
        {"a folder: its first file by name, not descending", {folder.Path()}, folder.File("A-sans.ttf"),
         "DejaVu Sans",
         "Took the first of the 2 dropped files, " + folder.File("A-sans.ttf") + "; the others were ignored.\r\n"},
        {"an empty folder, then a file", {folder.File("empty"), kDejaVuSerif}, kDejaVuSerif, "DejaVu Serif", ""},
        {"a file, then a folder", {kDejaVuSerif, folder.File("c-folder")}, kDejaVuSerif, "DejaVu Serif",
         "Took the first of the 2 dropped files, " + kDejaVuSerif + "; the others were ignored.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(kMicroHei, 1);
        ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.Dropped)), 0);
        EXPECT_EQ(m_dlg->m_Settings.FontPath, c.Taken);
        // Each case starts at face 1 of another font, so a 0 here shows that the face was reset
        // for the new file.
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 0);
        EXPECT_EQ(Text(IDC_FAMILY_NAME), c.Family);
        EXPECT_EQ(Text(IDC_LOG), c.Note);
        TearDown();
    }

    SCOPED_TRACE("only an empty folder");
    Open(kMicroHei, 1);
    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({folder.File("empty")})), 0);
    // A drop without a file must change nothing: path, face and family are still those from before
    // it, and only the log says what happened.
    EXPECT_EQ(m_dlg->m_Settings.FontPath, kMicroHei);
    EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 1);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Text(IDC_LOG), "No file among the dropped items; nothing was loaded.\r\n");
}

// Names outside the ANSI code page (1252 in the test prefix): taken, shown and
// said in the log whole.
TEST_F(MainDialogExtras, ADroppedFolderOfANameOutsideTheAnsiCodePageGivesItsFirstFileWhole) {
    // Uses the wide calls throughout, since the ANSI ones cannot express these names.
    // ScratchFolder works with ANSI calls, so this test makes and removes its folder itself.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::string folder = Utf8FromWide(temp) + "quillor-drop-Папка";
    const std::string first = folder + "\\А-字体.ttf";
    const std::string second = folder + "\\Б-Ωμέγα.ttf";
    ::CreateDirectoryW(WideFromUtf8(folder).c_str(), nullptr);
    // Stops the test when a copy fails; otherwise the checks below would blame the drop for a font
    // that was never there.
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(kDejaVuSans).c_str(), WideFromUtf8(first).c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(WideFromUtf8(kDejaVuSerif).c_str(), WideFromUtf8(second).c_str(), FALSE));

    Open(kMicroHei, 1);
    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({folder})), 0);
    EXPECT_EQ(m_dlg->m_Settings.FontPath, first);
    EXPECT_EQ(WideText(IDC_FONT_PATH), first);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans");
    // Read through LogText, which fetches UTF-16, so that letters outside the ANSI code page reach
    // the comparison unharmed.
    EXPECT_EQ(LogText(Item(IDC_LOG)), "Took the first of the 2 dropped files, " + first + "; the others were ignored.\r\n");

    // A file dropped by itself opens the same way.
    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({second})), 0);
    EXPECT_EQ(m_dlg->m_Settings.FontPath, second);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Serif");
    // Ends the dialog before its fonts are deleted, so that it cannot be holding either file open.
    // The folder goes last, because it must be empty by then.
    TearDown();

    ::DeleteFileW(WideFromUtf8(first).c_str());
    ::DeleteFileW(WideFromUtf8(second).c_str());
    ::RemoveDirectoryW(WideFromUtf8(folder).c_str());
}

TEST(AboutBox, ShowsTheVersionTheFreeTypeInUseAndTheLicences) {
    CAboutDlg about;
    CreateWndData create;
    // Shown modeless, so that the test keeps control; a modal box would hold the thread in its own
    // loop until somebody closed it.
    HWND box = CreateModeless(about, create);
    ASSERT_NE(box, nullptr);
    char text[4096] = {};
    ::GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "About Quillor");
    ::GetDlgItemTextA(box, IDC_ABOUT_VERSION, text, sizeof text);
    EXPECT_EQ(std::string(text), "Quillor " QUILLOR_VERSION_STRING);
    // The line above follows the version macro wherever it goes. This one is fixed, so a new
    // version number has to be entered here as well.
    EXPECT_EQ(std::string(text), "Quillor 1.0.0");
    ::GetDlgItemTextA(box, IDC_ABOUT_FREETYPE, text, sizeof text);
    // The macros give the version of the FreeType headers this test was compiled with; the box
    // must name the same one.
    EXPECT_EQ(std::string(text), "FreeType " + std::to_string(FREETYPE_MAJOR) + "." +
                                     std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH));
    ::GetDlgItemTextA(box, IDC_ABOUT_LICENCES, text, sizeof text);
    std::string licences = text;
    for (const char* part : {"Quillor is free software under the MIT License", "Copyright (c) 2026 Corvane",
                             "Permission is hereby granted",
                             "FreeType License (FTL)",
                             "Portions of this software are copyright (c) 2022 The FreeType Project "
                             "(www.freetype.org). All rights reserved."}) {
        EXPECT_NE(licences.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(box, IDC_ABOUT_LICENCES), GWL_STYLE) & ES_READONLY);

    ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // OK has to hide the box. There is no modal loop here to destroy it afterwards, so the test
    // does that itself.
    EXPECT_FALSE(::IsWindowVisible(box)) << "OK ends the box";
    ::DestroyWindow(box);
}

// A BMF file decoded by hand, independently of the reader: for each code its
// record and block, and the line's baseline as the glyphs' tops give it.
struct DecodedGlyph {
    bool Present = false;
    int Left = 0, Rise = 0, Width = 0, Rows = 0;
    std::vector<std::uint8_t> Pixels;
};
struct DecodedFile {
    // Indexed by character code, not by place in the file; a code the font lacks keeps Present
    // false.
    DecodedGlyph Glyphs[256];
    int Baseline = 0;
};

// Walks the records and blocks side by side: record i sits at 8 + 6 * i, while the block position
// has to be carried along because blocks differ in length. With fewer than 8 bytes it records a
// failure and returns an empty result.
DecodedFile Decode(const std::vector<std::uint8_t>& bytes) {
    DecodedFile file;
    EXPECT_GE(bytes.size(), 8u);
    if (bytes.size() < 8) {
        return file;
    }
    const int count = bytes[4] == 0 ? 256 : bytes[4];
    const int ascent = bytes[6];
    // Blocks start after the last record: 255 glyphs put the first block at 8 + 6 * 255 = 1538.
    size_t block = 8 + 6 * static_cast<size_t>(count);
    for (int i = 0; i < count && block + 2 <= bytes.size(); ++i) {
        const std::uint8_t* record = &bytes[8 + 6 * i];
        DecodedGlyph& glyph = file.Glyphs[record[0]];
        glyph.Present = true;
        glyph.Left = record[2];
        // Small glyphs of a small size: Top has not wrapped.
        glyph.Rise = ascent - record[3];
        glyph.Width = bytes[block];
        glyph.Rows = bytes[block + 1];
        glyph.Pixels.assign(bytes.begin() + block + 2, bytes.begin() + block + 2 + glyph.Width * glyph.Rows);
        // A glyph without pixels does not count, just as the reader leaves it out of the baseline.
        if (glyph.Width * glyph.Rows > 0) {
            file.Baseline = std::max(file.Baseline, glyph.Rise);
        }
        block += 2 + glyph.Width * glyph.Rows;
    }
    // The walk must end exactly at the end of the file; a wrong count or block size anywhere would
    // show here.
    EXPECT_EQ(block, bytes.size());
    return file;
}

// A file that cannot be opened gives an empty vector, which Decode then reports as too short.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        std::fclose(file);
    }
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT macros need a function that returns void. A failure leaves only this function, and
    // the caller goes on.
    ASSERT_NE(file, nullptr) << path;
    // The data pointer of an empty vector may be null, so nothing is written then. The file has
    // already been created or cut to no bytes by opening it, which the case of an empty file
    // relies on.
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
}

// The window's client area as PrintWindow draws it, 32 bits a pixel, top down.
class Screenshot {
public:
    explicit Screenshot(HWND window) {
        RECT client = {};
        ::GetClientRect(window, &client);
        Width = client.right;
        Height = client.bottom;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = Width;
        // A negative height makes the bitmap top down, so row y starts at y * Width. Pixels of 32
        // bits need no padding at the end of a row.
        info.bmiHeader.biHeight = -Height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        void* bits = nullptr;
        // The pixels belong to the bitmap: bits, and the m_bits made from it, hold good only until
        // the destructor deletes it.
        m_bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ::ReleaseDC(nullptr, screen);
        // The earlier object is kept so that the destructor can select it back; a bitmap should
        // not be deleted while it is selected into a device context.
        m_old = ::SelectObject(m_dc, m_bitmap);
        std::memset(bits, 0x5A, static_cast<size_t>(Width) * Height * 4);  // no pixel is left unpainted
        Printed = ::PrintWindow(window, m_dc, PW_CLIENTONLY) != FALSE;
        ::GdiFlush();
        // Read only after GdiFlush, since GDI may batch its drawing and the memory could otherwise
        // lag behind.
        m_bits = static_cast<const std::uint32_t*>(bits);
    }
    ~Screenshot() {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    // 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= Width || y >= Height) {
            // Cannot be mistaken for a drawn colour, because real pixels are masked to 24 bits: a
            // glyph that lies outside the picture fails its comparison.
            return 0xFFFFFFFF;
        }
        return m_bits[static_cast<size_t>(y) * Width + x] & 0xFFFFFF;
    }
    // Writes a 24-bit BMP file (for people to look at).
    void Save(const std::string& path) const {
        // 54 bytes are the 14 of the file header and the 40 of the bitmap header; put fills their
        // fields in little-endian order.
        std::vector<std::uint8_t> bytes(54, 0);
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, and (15 + 3)
        // & ~3 makes 16.
        const int stride = (Width * 3 + 3) & ~3;
        auto put = [&bytes](size_t at, std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i) {
                bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put(2, 54 + stride * Height, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, Width, 4);
        put(22, Height, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        // A positive height in the header means that the bottom row is stored first.
        for (int y = Height - 1; y >= 0; --y) {
            for (int x = 0; x < Width; ++x) {
                std::uint32_t p = Pixel(x, y);
                // Lowest byte first gives blue, green, red, which is the order of a 24-bit BMP.
                bytes.push_back(static_cast<std::uint8_t>(p));
                bytes.push_back(static_cast<std::uint8_t>(p >> 8));
                bytes.push_back(static_cast<std::uint8_t>(p >> 16));
            }
            bytes.resize(bytes.size() + (stride - Width * 3));
        }
        WriteBytes(path, bytes);
    }

    int Width = 0;
    int Height = 0;
    bool Printed = false;

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    const std::uint32_t* m_bits = nullptr;
};

std::uint32_t Grey(int coverage) {
    // Ink is black on white, so coverage is turned round: 0 gives 0xFFFFFF, 255 gives 0 and 128
    // gives 0x7F7F7F.
    std::uint32_t level = static_cast<std::uint32_t>(255 - coverage);
    return level << 16 | level << 8 | level;
}

// Every pixel of code's glyph, at the middle of its zoomed square, shows its
// coverage as ink (255 black, 0 white); so do the cell's rows above the glyph.
void ExpectGlyphDrawn(const PreviewWindow& preview, const Screenshot& shot, const DecodedFile& file, int code) {
    SCOPED_TRACE("code " + std::to_string(code) + " at zoom " + std::to_string(preview.Zoom()));
    const DecodedGlyph& glyph = file.Glyphs[code];
    ASSERT_TRUE(glyph.Present);
    RECT cell = {};
    ASSERT_TRUE(preview.GlyphCellRect(code, cell));
    const int zoom = preview.Zoom();
    // The cell must lie within the picture, so a test has to scroll it into view before calling
    // this.
    ASSERT_GE(cell.left, 0);
    ASSERT_LE(cell.right, shot.Width) << "the cell is in view";
    ASSERT_LE(cell.bottom, shot.Height);
    EXPECT_EQ(preview.CellBaseline(), file.Baseline);
    // The number of blank rows between the cell's top and the glyph: a baseline of 12 and a rise
    // of 10 leave 2.
    const int top = file.Baseline - glyph.Rise;
    int mismatches = 0;
    for (int y = 0; y < glyph.Rows; ++y) {
        for (int x = 0; x < glyph.Width; ++x) {
            // Samples the middle of the zoomed square, away from its edges. With the cell at 20,
            // Left 1, x = 2 and zoom 3 this is 20 + 9 + 1 = 30.
            int sx = cell.left + (glyph.Left + x) * zoom + zoom / 2;
            int sy = cell.top + (top + y) * zoom + zoom / 2;
            // Only the first three wrong pixels are reported, so that a shifted glyph does not
            // flood the output.
            if (shot.Pixel(sx, sy) != Grey(glyph.Pixels[y * glyph.Width + x]) && ++mismatches <= 3) {
                ADD_FAILURE() << "glyph pixel " << x << "," << y << " (screen " << sx << "," << sy << "): 0x"
                              << std::hex << shot.Pixel(sx, sy) << " for coverage " << std::dec
                              << int(glyph.Pixels[y * glyph.Width + x]);
            }
        }
    }
    for (int y = 0; y < top; ++y) {
        EXPECT_EQ(shot.Pixel(cell.left + zoom / 2, cell.top + y * zoom + zoom / 2), 0xFFFFFFu) << "row " << y;
    }
}

TEST_F(MainDialogExtras, PreviewAfterAConversionDrawsEveryGlyphInItsCellAtEachZoom) {
    ScratchFolder folder("quillor-preview");
    const std::string output = folder.File("preview.bmf");
    // Heights are in 64ths of a point, so 768 is 12 points.
    Open(kAllCodes, 0, 768);
    m_dlg->ConvertFont(output.c_str());
    ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
    // Refers to a member of the dialog, so the same object shows both the first conversion and the
    // later one.
    const PreviewWindow& preview = m_dlg->m_Preview;
    HWND window = preview.m_hWnd;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(::IsWindowVisible(window));
    // An owned window stays above its owner and is destroyed along with it.
    EXPECT_EQ(::GetWindow(window, GW_OWNER), m_window);
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Quillor preview - preview.bmf");
    EXPECT_EQ(preview.Problem(), "");
    EXPECT_EQ(preview.Zoom(), 3) << "the largest zoom at which the grid fits the window";
    RECT frame = {};
    ::GetWindowRect(window, &frame);
    EXPECT_EQ(frame.right - frame.left, 780);
    EXPECT_EQ(frame.bottom - frame.top, 640);

    const DecodedFile file = Decode(ReadBytes(output));
    EXPECT_FALSE(file.Glyphs[0].Present) << "code 0 is left out of a file of all 256";
    {
        Screenshot shot(window);
        ASSERT_TRUE(shot.Printed);
        RECT client = {};
        ::GetClientRect(window, &client);
        EXPECT_EQ(shot.Width, client.right);
        EXPECT_EQ(shot.Height, client.bottom);
        EXPECT_GT(shot.Width, 600);
        EXPECT_GT(shot.Height, 400);
        // The last two codes are 0x71, three rows of 16 below A, and 0x7F in the last column, so
        // that cells well apart in the grid are compared.
        for (int code : {int('A'), int('z'), 0x41 + 16 * 3, 0x7F}) {
            ExpectGlyphDrawn(preview, shot, file, code);
        }
        // Code 0 has no glyph: its cell, left of code 1's, is shaded.
        EXPECT_FALSE(preview.GlyphCellRect(0, frame));
        RECT one = {};
        ASSERT_TRUE(preview.GlyphCellRect(1, one));
        const int width = one.right - one.left;
        // Code 0 has no rectangle to ask for, so its middle is worked out from code 1's: one pixel
        // left over the grid line, then half a cell. For a cell at 40 that is 20 wide, this is x =
        // 29.
        EXPECT_EQ(shot.Pixel(one.left - 1 - width / 2, one.top + 2), 0xEEEEEEu);
        shot.Save(QUILLOR_APP_OUT_DIR "\\preview.bmp");
    }

    // + and - step the zoom (in sixteenths): halving and doubling below 1, one
    // at a time from 1 to 8, from 1/16 to 8 and no further.
    struct Step {
        char Key;
        int Times;
        int Sixteenths;
    } steps[] = {{'-', 10, 1}, {'+', 1, 2}, {'+', 3, 16}, {'+', 1, 32}, {'-', 1, 16}, {'-', 1, 8},
                 {'+', 20, 128}, {'=', 1, 128}, {'-', 4, 64}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.Times; ++i) {
            ::SendMessageA(window, WM_CHAR, static_cast<WPARAM>(step.Key), 1);
        }
        EXPECT_EQ(preview.ZoomSixteenths(), step.Sixteenths) << step.Key << " x" << step.Times;
    }
    {
        ::SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
        ::SendMessageA(window, WM_HSCROLL, SB_TOP, 0);
        // Taken after scrolling to the top left corner: the grid may no longer fit at zoom 4, but
        // the cells of codes 1 and 2 are near that corner.
        Screenshot shot(window);
        ExpectGlyphDrawn(preview, shot, file, 1);
        ExpectGlyphDrawn(preview, shot, file, 2);
    }

    // The next conversion shows in the open window: larger glyphs, larger cells.
    RECT before = {};
    ASSERT_TRUE(preview.GlyphCellRect(1, before));
    // 1152 is 18 points. The zoom is unchanged between the two measurements, so a wider cell can
    // only come from the new file.
    m_dlg->m_Settings.Height = 1152;
    m_dlg->ConvertFont(output.c_str());
    RECT after = {};
    ASSERT_TRUE(preview.GlyphCellRect(1, after));
    EXPECT_GT(after.right - after.left, before.right - before.left);
    {
        Screenshot shot(window);
        // The file has been overwritten, so it is decoded again rather than compared with the
        // first result.
        ExpectGlyphDrawn(preview, shot, Decode(ReadBytes(output)), 1);
    }
}

// Whether the whole 16 by 16 grid is in the client area with the window's
// 8-pixel margin (96 dpi) on the right and below, from where the cells of A,
// B and Q are (columns 1 and 2 of row 4, column 1 of row 5).
bool GridFits(const PreviewWindow& preview) {
    RECT a = {}, b = {}, q = {}, client = {};
    EXPECT_TRUE(preview.GlyphCellRect('A', a) && preview.GlyphCellRect('B', b) && preview.GlyphCellRect('Q', q));
    ::GetClientRect(preview.m_hWnd, &client);
    // The distance from one cell to the next, grid line included. With A at 50 and B at 70 it is
    // 20, which puts column 0's edge at 50 - 1 - 20 = 29.
    const LONG pitchX = b.left - a.left;
    const LONG pitchY = q.top - a.top;
    const LONG left = a.left - 1 - pitchX;  // column 0's edge
    const LONG top = a.top - 1 - 4 * pitchY;
    // The extra 1 is the grid line that closes the last column or row.
    return left >= 0 && top >= 0 && left + 16 * pitchX + 1 + 8 <= client.right &&
           top + 16 * pitchY + 1 + 8 <= client.bottom;
}

// The preview's first look: the largest zoom at which the grid fits, beside the
// dialog where the screen has room; then the keyboard.
TEST_F(MainDialogExtras, PreviewOpensAtTheLargestZoomThatFitsBesideTheDialogAndTakesTheKeyboard) {
    ScratchFolder folder("quillor-preview-fit");
    struct Case {
        const char* Name;
        int Height;
        bool BelowOne;
    } cases[] = {{"12 pt", 768, false}, {"255 pt", 16320, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(kDejaVuSans, 0, c.Height);
        // At the left of the screen, so that there is room on its right.
        ::SetWindowPos(m_window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::ShowWindow(m_window, SW_SHOW);
        const std::string output = folder.File(std::to_string(c.Height) + ".bmf");
        m_dlg->ConvertFont(output.c_str());
        ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
        PreviewWindow& preview = m_dlg->m_Preview;
        ASSERT_NE(preview.m_hWnd, nullptr);
        RECT dialog = {}, frame = {};
        ::GetWindowRect(m_window, &dialog);
        ::GetWindowRect(preview.m_hWnd, &frame);
        RECT overlap = {};
        EXPECT_FALSE(::IntersectRect(&overlap, &dialog, &frame)) << "the preview covers the dialog";
        // The preview starts exactly where the dialog ends; the dialog was moved to the left edge
        // of the screen to leave that room.
        EXPECT_EQ(frame.left, dialog.right);
        EXPECT_LE(frame.right, ::GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(frame.bottom, ::GetSystemMetrics(SM_CYSCREEN));

        const int zoom = preview.ZoomSixteenths();
        EXPECT_EQ(zoom < PreviewWindow::kZoomUnit, c.BelowOne) << zoom;
        EXPECT_TRUE(GridFits(preview));
        // One step larger and it would not.
        if (zoom < PreviewWindow::kMaxZoom) {
            ::SendMessageA(preview.m_hWnd, WM_CHAR, '+', 1);
            ::SendMessageA(preview.m_hWnd, WM_VSCROLL, SB_TOP, 0);
            ::SendMessageA(preview.m_hWnd, WM_HSCROLL, SB_TOP, 0);
            // Together with the check before it, this shows that the chosen zoom is the largest
            // that fits. The view is scrolled to its start first, because GridFits works from
            // where the cells are now.
            EXPECT_FALSE(GridFits(preview)) << "the grid still fits one zoom up";
            ::SendMessageA(preview.m_hWnd, WM_CHAR, '-', 1);
        }
        // Something is drawn in the first glyph's cell.
        {
            RECT cell = {};
            ASSERT_TRUE(preview.GlyphCellRect('A', cell));
            Screenshot shot(preview.m_hWnd);
            bool ink = false;
            for (int y = cell.top; y < cell.bottom && !ink; ++y) {
                for (int x = cell.left; x < cell.right && !ink; ++x) {
                    // Greys have three equal channels, so the lowest byte alone tells how dark a
                    // pixel is.
                    ink = (shot.Pixel(x, y) & 0xFF) < 0x80;
                }
            }
            EXPECT_TRUE(ink) << "the cell of A is empty";
            // For people to look at.
            shot.Save(std::string(QUILLOR_APP_OUT_DIR "\\preview-first-") + std::to_string(c.Height) + ".bmp");
        }

        // The keyboard: a zoom at which there is something to scroll.
        for (int i = 0; i < 20; ++i) {
            ::SendMessageA(preview.m_hWnd, WM_CHAR, '+', 1);
        }
        auto position = [&](int bar) { return ::GetScrollPos(preview.m_hWnd, bar); };
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_DOWN, 1);
        EXPECT_GT(position(SB_VERT), 0);
        // Remembered so that Page Up can be held to undo Page Down exactly, and not merely to move
        // upwards.
        const int line = position(SB_VERT);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_NEXT, 1);
        EXPECT_GT(position(SB_VERT), line);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_PRIOR, 1);
        EXPECT_EQ(position(SB_VERT), line);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_UP, 1);
        EXPECT_EQ(position(SB_VERT), 0);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_RIGHT, 1);
        EXPECT_GT(position(SB_HORZ), 0);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_LEFT, 1);
        EXPECT_EQ(position(SB_HORZ), 0);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_END, 1);
        SCROLLINFO info = {};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(preview.m_hWnd, SB_VERT, &info);
        // The greatest position a scroll bar with a page size can reach: a range up to 999 with a
        // page of 200 ends at 800.
        EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1) << "End goes to the bottom";
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_RIGHT, 1);
        ::SendMessageA(preview.m_hWnd, WM_KEYDOWN, VK_HOME, 1);
        EXPECT_EQ(position(SB_VERT), 0);
        EXPECT_EQ(position(SB_HORZ), 0);

        // Esc closes it (and the dialog is still there); the menu opens it again.
        HWND window = preview.m_hWnd;
        ::SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
        MSG msg;
        // Lets a close that was posted rather than sent take effect. It stops once the window is
        // gone, the queue is empty or 100 messages have passed, so it cannot hang.
        for (int i = 0; i < 100 && ::IsWindow(window) && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            ::DispatchMessageA(&msg);
        }
        EXPECT_FALSE(::IsWindow(window));
        EXPECT_TRUE(::IsWindow(m_window));
        ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
        // The same preview object must be able to make a new window after its first was destroyed.
        EXPECT_NE(preview.m_hWnd, nullptr);
        EXPECT_TRUE(::IsWindowVisible(preview.m_hWnd));
        TearDown();
    }
}

// Files in folder other than "." and "..".
int FilesIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    int count = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            count += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    return count;
}

// "Preview current settings": the face and height as they stand, rendered in
// memory (what Go would write, without a file), following every change.
TEST_F(MainDialogExtras, LivePreviewShowsTheCurrentSettingsAndFollowsEveryChange) {
    ScratchFolder folder("quillor-live");
    Open(kMicroHei, 0, 768);
    ::SendMessageA(m_window, WM_SYSCOMMAND, kLivePreviewCommand, 0);
    PreviewWindow& live = m_dlg->m_LivePreview;
    ASSERT_NE(live.m_hWnd, nullptr);
    EXPECT_TRUE(::IsWindowVisible(live.m_hWnd));
    EXPECT_EQ(live.Problem(), "");
    char title[256] = {};
    ::GetWindowTextA(live.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Quillor preview - WenQuanYi Micro Hei Regular, 12.000 points");
    // Taken before the first conversion of this test, so a file written by the live preview itself
    // would show.
    EXPECT_EQ(FilesIn(folder.Path()), 0);

    // The same glyphs as the file Go writes for these settings.
    auto expectAsConverted = [&](const char* name) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(std::string(name) + ".bmf");
        m_dlg->ConvertFont(path.c_str());
        const std::vector<std::uint8_t> bytes = ReadBytes(path);
        // The parsed font points into bytes, so both have to live until the pixels have been
        // compared.
        bmf_font written;
        bmf_error error;
        // A failure here leaves only the lambda, and the test goes on with its next change.
        ASSERT_EQ(bmf_parse(&written, bytes.data(), bytes.size(), &error), BMF_OK);
        EXPECT_EQ(live.Font().glyph_count, written.glyph_count);
        EXPECT_EQ(live.Font().line_advance, written.line_advance);
        const bmf_glyph* a = bmf_find(&live.Font(), 'A');
        const bmf_glyph* b = bmf_find(&written, 'A');
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(a->width, b->width);
        EXPECT_EQ(a->rows, b->rows);
        EXPECT_EQ(a->pixels != nullptr && b->pixels != nullptr && std::memcmp(a->pixels, b->pixels, size_t(a->width) * a->rows) == 0, true);
        ::DeleteFileA(path.c_str());
    };
    expectAsConverted("12pt");

    // A height step, a typed height, another face, another font: each is shown.
    RECT before = {}, after = {};
    ASSERT_TRUE(live.GlyphCellRect('A', before));
    // Stands for a click on the spin control: iPos is the present value and iDelta the change
    // asked for, so 768 + 64 = 832, which is 13 points.
    NMUPDOWN step = {};
    step.hdr.hwndFrom = Item(IDC_HEIGHT_SPIN);
    step.hdr.idFrom = IDC_HEIGHT_SPIN;
    step.hdr.code = UDN_DELTAPOS;
    step.iPos = 768;
    step.iDelta = 64;
    ::SendMessageA(m_window, WM_NOTIFY, IDC_HEIGHT_SPIN, reinterpret_cast<LPARAM>(&step));
    ::GetWindowTextA(live.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Quillor preview - WenQuanYi Micro Hei Regular, 13.000 points");
    expectAsConverted("13pt");

    HWND height = Item(IDC_HEIGHT_EDIT);
    ::SendMessageA(height, EM_SETSEL, 0, -1);
    // The selection made above lets the first digit replace the old text. Each digit is sent as a
    // character and a key release, with the flag bits that a real release carries; 2048 is 32
    // points.
    for (char c : std::string("2048")) {
        ::SendMessageA(height, WM_CHAR, static_cast<WPARAM>(c), 1);
        ::SendMessageA(height, WM_KEYUP, static_cast<WPARAM>(c), 0xC0000001);
    }
    ASSERT_TRUE(live.GlyphCellRect('A', after));
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "32 points after 12";
    expectAsConverted("32pt");

    // The structure is used again for the other spin control. Its notification code stays, while
    // the sender, position and step are set anew.
    step.hdr.hwndFrom = Item(IDC_FACE_INDEX_SPIN);
    step.hdr.idFrom = IDC_FACE_INDEX_SPIN;
    step.iPos = 0;
    step.iDelta = 1;
    ::SendMessageA(m_window, WM_NOTIFY, IDC_FACE_INDEX_SPIN, reinterpret_cast<LPARAM>(&step));
    ::GetWindowTextA(live.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Quillor preview - WenQuanYi Micro Hei Mono Regular, 32.000 points");
    expectAsConverted("mono");

    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({kNotAFont})), 0);
    // A font that fails to load must replace the drawn glyphs with this message, and the next good
    // font must clear it again.
    EXPECT_EQ(live.Problem(), "No font is loaded: choose a font file with \"Edit\" to see it here.");
    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({kDejaVuSans})), 0);
    EXPECT_EQ(live.Problem(), "");
    ::GetWindowTextA(live.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Quillor preview - DejaVu Sans Book, 32.000 points");
    expectAsConverted("dejavu");
    Screenshot(live.m_hWnd).Save(QUILLOR_APP_OUT_DIR "\\live-preview-dejavu-sans-32pt.bmp");  // for people to look at

    // Closed, it is drawn no more; "Preview last output" is a window of its own.
    EXPECT_EQ(m_dlg->m_Preview.m_hWnd, nullptr);
    ::DestroyWindow(live.m_hWnd);
    // The object has to forget its handle when the window goes; otherwise the next change would be
    // sent to a dead window.
    EXPECT_EQ(live.m_hWnd, nullptr);
    step.hdr.hwndFrom = Item(IDC_HEIGHT_SPIN);
    step.hdr.idFrom = IDC_HEIGHT_SPIN;
    step.iPos = 2048;
    step.iDelta = 1;
    ::SendMessageA(m_window, WM_NOTIFY, IDC_HEIGHT_SPIN, reinterpret_cast<LPARAM>(&step));
    // The setting still changes after the preview was closed, and the check below shows that this
    // does not open the window again.
    EXPECT_EQ(m_dlg->m_Settings.Height, 2049);
    EXPECT_EQ(live.m_hWnd, nullptr);
    // Holds only because expectAsConverted deletes each file it converts; whatever is left would
    // come from the preview.
    EXPECT_EQ(FilesIn(folder.Path()), 0) << "the live preview writes no file";
}

// A 1-point font's cells are a few pixels tall: the rows are still as far apart
// as a row label is tall, so the labels do not run into each other.
TEST_F(MainDialogExtras, PreviewRowLabelsOfATinyFontStayApart) {
    ScratchFolder folder("quillor-preview-tiny");
    const std::string output = folder.File("tiny.bmf");
    // 64 is 1 point, which makes cells lower than the text of a row label.
    Open(kDejaVuSans, 0, 64);
    m_dlg->ConvertFont(output.c_str());
    ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
    const PreviewWindow& preview = m_dlg->m_Preview;
    ASSERT_NE(preview.m_hWnd, nullptr);
    for (int i = 0; i < 10; ++i) {
        ::SendMessageA(preview.m_hWnd, WM_CHAR, '-', 1);  // the smallest zoom
    }
    HDC dc = ::GetDC(preview.m_hWnd);
    // The label is measured in the window's own device context with the stock GUI font, and the
    // old font is put back before the context is released.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE label = {};
    ::GetTextExtentPoint32A(dc, "0xF0", 4, &label);
    ::SelectObject(dc, old);
    ::ReleaseDC(preview.m_hWnd, dc);
    EXPECT_GT(preview.RowPitch(), label.cy);
    RECT a = {}, b = {};
    ASSERT_TRUE(preview.GlyphCellRect('A', a));
    // The grid has 16 columns, so this code lies straight below A.
    ASSERT_TRUE(preview.GlyphCellRect('A' + 16, b));
    EXPECT_GT(b.top - a.top, label.cy);
}

// "Preview last output" after a restart: while the file is there.
TEST_F(MainDialogExtras, PreviewOfTheLastOutputIsOfferedAfterARestartWhileTheFileIsThere) {
    ScratchFolder folder("quillor-preview-restart");
    const std::string output = folder.File("kept.bmf");
    Open(kDejaVuSans);
    m_dlg->ConvertFont(output.c_str());
    ASSERT_TRUE(PreviewItemEnabled(m_window));
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);  // saves
    ::DestroyWindow(m_window);
    // The window is destroyed first and the dialog object after it, because the object handles the
    // window's messages up to the end. The handle is cleared so that nothing uses it in between.
    m_window = nullptr;
    m_dlg.reset();

    // Opened again without StoreSettings: what the close saved.
    m_dlg.reset(new CMainDlg);
    m_window = CreateModeless(*m_dlg, m_create);
    ASSERT_NE(m_window, nullptr);
    // A new dialog object has converted nothing itself, so the item can only be enabled from what
    // the first one saved.
    EXPECT_TRUE(PreviewItemEnabled(m_window));
    ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
    ASSERT_NE(m_dlg->m_Preview.m_hWnd, nullptr);
    EXPECT_EQ(m_dlg->m_Preview.Problem(), "");
    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    TearDown();

    ::DeleteFileA(output.c_str());
    // A third start with the same saved path, now that the file has been deleted: a remembered
    // name alone must not enable the item.
    m_dlg.reset(new CMainDlg);
    m_window = CreateModeless(*m_dlg, m_create);
    ASSERT_NE(m_window, nullptr);
    EXPECT_FALSE(PreviewItemEnabled(m_window)) << "the file is gone";
}

TEST_F(MainDialogExtras, PreviewSaysPlainlyWhenTheFileIsGoneOrInvalid) {
    ScratchFolder folder("quillor-preview-gone");
    const std::string output = folder.File("gone.bmf");
    Open(kDejaVuSans);
    m_dlg->ConvertFont(output.c_str());
    ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
    // One preview window serves all the cases; the menu command makes it read the path again.
    const PreviewWindow& preview = m_dlg->m_Preview;
    ASSERT_NE(preview.m_hWnd, nullptr);
    EXPECT_EQ(preview.Problem(), "");
    // For people to look at (the README's picture of the preview).
    Screenshot(preview.m_hWnd).Save(QUILLOR_APP_OUT_DIR "\\preview-dejavu-sans.bmp");

    // The deleted file comes first, and the later cases write it anew. The offsets follow from the
    // reader: the cut file announces 2 glyphs but has 10 bytes, so (10 - 8) / 6 = 0 whole records
    // are there and the trouble is at byte 8.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Remove;
        std::string Problem;
    } cases[] = {
        {"deleted", {}, true, "The file " + output + " could not be opened; it may have been moved or deleted."},
        {"empty", {}, false,
         "The file " + output + " is not a valid BMF file: file ends inside the 8-byte header at byte 0."},
        {"not a BMF file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0}, false,
         "The file " + output + " is not a valid BMF file: not a BMF file: no FONT magic at byte 0."},
        {"cut in its records", {'F', 'O', 'N', 'T', 2, 15, 13, 4, 65, 7}, false,
         "The file " + output + " is not a valid BMF file: file ends inside the glyph records at byte 8."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Remove) {
            ::DeleteFileA(output.c_str());
        } else {
            WriteBytes(output, c.Bytes);
        }
        // Opening it again reads the file again.
        ::SendMessageA(m_window, WM_SYSCOMMAND, kPreviewCommand, 0);
        EXPECT_EQ(preview.Problem(), c.Problem);
        RECT cell = {};
        // Glyphs of the file shown earlier must be gone, not merely covered by the message.
        EXPECT_FALSE(preview.GlyphCellRect('A', cell));
        Screenshot shot(preview.m_hWnd);
        ASSERT_TRUE(shot.Printed);
        bool ink = false;
        for (int y = 0; y < 40 && !ink; ++y) {
            for (int x = 0; x < shot.Width && !ink; ++x) {
                // With no grid expected, a pixel that is not white near the top is taken for part
                // of the message.
                ink = shot.Pixel(x, y) != 0xFFFFFFu;
            }
        }
        EXPECT_TRUE(ink) << "the message is written at the top";
    }
}

// Files no converter writes, which the reader accepts or refuses: the window
// shows each without crashing or hanging, whatever it holds.
TEST(PreviewWindow, ShowsAnyFileOrSaysWhyNot) {
    ScratchFolder folder("quillor-preview-any");
    const std::string path = folder.File("any.bmf");
    // Builds a file of equal glyphs whose records and blocks agree, so that only the values passed
    // in are unusual. The three header bytes after the count are set to 255.
    auto fileOf = [](int count, int width, int rows, int left, int top, int advance) {
        std::vector<std::uint8_t> bytes = {'F', 'O', 'N', 'T', static_cast<std::uint8_t>(count & 0xFF), 255, 255, 255};
        const int glyphs = count == 0 ? 0 : count;
        for (int i = 0; i < glyphs; ++i) {
            // The codes end at 255 and rise by one, so 255 glyphs take codes 1 to 255. Right and
            // bottom wrap as the reader expects: left 255 with width 255 is stored as 254.
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(256 - glyphs + i), static_cast<std::uint8_t>(advance),
                                       static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                                       static_cast<std::uint8_t>(left + width), static_cast<std::uint8_t>(top + rows)});
        }
        for (int i = 0; i < glyphs; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(width));
            bytes.push_back(static_cast<std::uint8_t>(rows));
            bytes.insert(bytes.end(), static_cast<size_t>(width) * rows, static_cast<std::uint8_t>(i * 37));
        }
        return bytes;
    };
    std::vector<std::uint8_t> trailing = fileOf(1, 2, 2, 0, 0, 3);
    trailing.push_back(0);
    std::vector<std::uint8_t> wrongWidth = fileOf(1, 2, 2, 0, 0, 3);
    // The 8 header bytes and one record of 6 put the only block's width byte at 14; 9 no longer
    // equals the record's right - left of 2.
    wrongWidth[8 + 6] = 9;
    // The largest case holds 255 * 65025 pixels, about 16.6 million bytes, and shows that size
    // alone does not stop the window.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Valid;
    } cases[] = {
        {"header only", {'F', 'O', 'N', 'T', 0, 0, 0, 0}, true},
        {"one empty glyph", fileOf(1, 0, 0, 0, 0, 0), true},
        {"one glyph as far right and low as the bytes go", fileOf(1, 255, 255, 255, 255, 255), true},
        {"255 glyphs of 255 x 255", fileOf(255, 255, 255, 0, 0, 255), true},
        {"a trailing byte", trailing, false},
        {"width disagrees with the record", wrongWidth, false},
    };
    // And bytes from a fixed pseudo-random sequence, each a header and some noise.
    std::vector<Case> noise;
    // A fixed start makes the noise the same in every run, so a failing file can be produced
    // again.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> bytes = {'F', 'O', 'N', 'T'};
        // Sizes run from 4 to 603 bytes, the first being 4 + 345 = 349. The magic is kept so that
        // the reader gets past its first check.
        size_t size = 4 + (seed % 600);
        while (bytes.size() < size) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits from the upper half, since the low bits of such a generator repeat after
            // short cycles.
            bytes.push_back(static_cast<std::uint8_t>(seed >> 16));
        }
        // The false here is not an expectation: noise is shown without checking whether it counts
        // as valid.
        noise.push_back({"noise", bytes, false});
    }

    PreviewWindow preview;
    auto show = [&](const Case& c, bool checkValid) {
        SCOPED_TRACE(c.Name);
        WriteBytes(path, c.Bytes);
        // Opened again and again on one object and without an owner, so that each file also
        // follows the state the last one left.
        preview.Open(nullptr, path);
        ASSERT_NE(preview.m_hWnd, nullptr);
        if (checkValid) {
            EXPECT_EQ(preview.Problem().empty(), c.Valid) << preview.Problem();
        }
        // Four steps in and four steps out, with scrolling after each, so that positions beyond
        // the new extent would come up as the grid shrinks.
        for (int zoom = 0; zoom < 8; ++zoom) {
            ::SendMessageA(preview.m_hWnd, WM_CHAR, zoom < 4 ? '+' : '-', 1);
            ::SendMessageA(preview.m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
            ::SendMessageA(preview.m_hWnd, WM_HSCROLL, SB_PAGEDOWN, 0);
            // Taking the picture makes the window paint at once, so a fault in drawing would
            // surface here with this file.
            Screenshot shot(preview.m_hWnd);
            EXPECT_TRUE(shot.Printed);
        }
    };
    for (const Case& c : cases) {
        show(c, true);
    }
    for (const Case& c : noise) {
        show(c, false);
    }
}

}  // namespace
