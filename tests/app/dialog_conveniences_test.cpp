// What the main dialog offers besides its template, in-process on the real
// window: its system menu's items, files dropped on it (a real HDROP), the
// About box and the preview of the last output.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

#include "about_box.h"
#include "main_dlg_fixture.h"
#include "quillor_version.h"
#include "system_menu.h"

using namespace quillor_test;

namespace {

const std::string kDejaVuSans = QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuSerif = QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSerif.ttf";
const std::string kMicroHei = QUILLOR_SYSTEM_FONT_DIR "/truetype/wqy/wqy-microhei.ttc";
const std::string kNotAFont = QUILLOR_FIXTURE_DIR "/not-a-font.ttf";

// Wine finds a file whatever the letter case of its path.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

// A folder of its own under the prefix's temporary folder, emptied and removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        m_path = std::string(temp) + name;
        Remove(m_path);
        ::CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(m_path); }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }

private:
    static void Remove(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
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

// A drop as the shell hands it over: a DROPFILES block with the paths after
// it, each ended by NUL and the list by one more. The receiver frees it.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) {
        size += path.size() + 1;
    }
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* block = static_cast<DROPFILES*>(::GlobalLock(memory));
    block->pFiles = sizeof(DROPFILES);
    block->pt = {20, 20};
    block->fNC = FALSE;
    block->fWide = FALSE;
    char* text = reinterpret_cast<char*>(block + 1);
    for (const std::string& path : paths) {
        std::memcpy(text, path.c_str(), path.size() + 1);
        text += path.size() + 1;
    }
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

struct MenuItem {
    UINT Id;
    UINT State;
    std::string Text;
    bool Separator;
};

std::vector<MenuItem> SystemMenuItems(HWND window) {
    std::vector<MenuItem> items;
    HMENU menu = ::GetSystemMenu(window, FALSE);
    int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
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

bool PreviewItemEnabled(HWND window) {
    UINT state = ::GetMenuState(::GetSystemMenu(window, FALSE), kPreviewCommand, MF_BYCOMMAND);
    return state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

using MainDialogExtras = MainDialogTest;

TEST_F(MainDialogExtras, SystemMenuEndsWithPreviewGreyedAndAboutAfterASeparator) {
    Open(kDejaVuSans);
    std::vector<MenuItem> items = SystemMenuItems(m_window);
    ASSERT_GE(items.size(), 4u);
    bool hasClose = false;
    for (const MenuItem& item : items) {
        hasClose = hasClose || item.Id == SC_CLOSE;
    }
    EXPECT_TRUE(hasClose) << "the system's own items stay";
    const MenuItem* last = &items[items.size() - 3];
    EXPECT_TRUE(last[0].Separator);
    EXPECT_EQ(last[1].Id, 0x0010u);
    EXPECT_EQ(last[1].Text, "Preview last output");
    EXPECT_TRUE(last[1].State & MFS_GRAYED) << "nothing has been converted yet";
    EXPECT_EQ(last[2].Id, 0x0020u);
    EXPECT_EQ(last[2].Text, "About Quillor");
    EXPECT_FALSE(last[2].State & MFS_GRAYED);

    // Commands of the system's own go on to it: a minimise still minimises.
    ::SendMessageA(m_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(::IsIconic(m_window));
}

TEST_F(MainDialogExtras, PreviewItemIsEnabledOnceAConversionHasWrittenAFile) {
    ScratchFolder folder("quillor-menu");
    Open("Z:\\no\\such\\font.ttf");
    m_dlg->ConvertFont(folder.File("none.bmf").c_str());
    EXPECT_FALSE(PreviewItemEnabled(m_window)) << "no font: nothing written";

    m_dlg->m_Settings.FontPath = kDejaVuSans;
    m_dlg->LoadFont();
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
    EXPECT_TRUE(::GetWindowLongA(m_window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(MainDialogExtras, AFileDroppedIsTakenAsTheChooserTakesIt) {
    struct Case {
        const char* Name;
        std::string Before;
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
        EXPECT_EQ(m_dlg->m_Settings.FontPath, c.Dropped);
        EXPECT_EQ(Text(IDC_FONT_PATH), c.Dropped);
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, c.FaceIndex);
        EXPECT_EQ(Text(IDC_FAMILY_NAME), c.Family);
        if (std::string(c.Family) == "<INVALID>") {
            EXPECT_NE(Text(IDC_LOG).find("Error reading font"), std::string::npos) << Text(IDC_LOG);
        } else {
            EXPECT_EQ(Text(IDC_LOG), "") << "one file needs no word";
        }
        TearDown();
    }
}

TEST_F(MainDialogExtras, OfSeveralFilesOrAFolderTheFirstFileIsTakenAndTheLogSaysSo) {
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
        std::string Note;
    } cases[] = {
        {"two files", {kDejaVuSans, kMicroHei}, kDejaVuSans,
         "Took the first of the 2 dropped files, " + kDejaVuSans + "; the others were ignored."},
        {"a folder: its first file by name, not descending", {folder.Path()}, folder.File("A-sans.ttf"),
         "Took the first of the 2 dropped files, " + folder.File("A-sans.ttf") + "; the others were ignored."},
        {"an empty folder, then a file", {folder.File("empty"), kDejaVuSerif}, kDejaVuSerif, ""},
        {"a file, then a folder", {kDejaVuSerif, folder.File("c-folder")}, kDejaVuSerif,
         "Took the first of the 2 dropped files, " + kDejaVuSerif + "; the others were ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(kMicroHei, 1);
        ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.Dropped)), 0);
        EXPECT_EQ(m_dlg->m_Settings.FontPath, c.Taken);
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 0);
        EXPECT_EQ(Text(IDC_FAMILY_NAME), c.Taken == kDejaVuSans || c.Taken == folder.File("A-sans.ttf")
                                             ? "DejaVu Sans"
                                             : "DejaVu Serif");
        EXPECT_EQ(Text(IDC_LOG), c.Note);
        TearDown();
    }

    SCOPED_TRACE("only an empty folder");
    Open(kMicroHei, 1);
    ::SendMessageA(m_window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({folder.File("empty")})), 0);
    EXPECT_EQ(m_dlg->m_Settings.FontPath, kMicroHei);
    EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 1);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
    EXPECT_EQ(Text(IDC_LOG), "No file among the dropped items; nothing was loaded.");
}

TEST(AboutBox, ShowsTheVersionTheFreeTypeInUseAndTheLicences) {
    CAboutDlg about;
    CreateWndData create;
    HWND box = CreateModeless(about, create);
    ASSERT_NE(box, nullptr);
    char text[4096] = {};
    ::GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "About Quillor");
    ::GetDlgItemTextA(box, IDC_ABOUT_VERSION, text, sizeof text);
    EXPECT_EQ(std::string(text), "Quillor " QUILLOR_VERSION_STRING);
    EXPECT_EQ(std::string(text), "Quillor 1.0.0");
    ::GetDlgItemTextA(box, IDC_ABOUT_FREETYPE, text, sizeof text);
    EXPECT_EQ(std::string(text), "FreeType " + std::to_string(FREETYPE_MAJOR) + "." +
                                     std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH));
    ::GetDlgItemTextA(box, IDC_ABOUT_LICENCES, text, sizeof text);
    std::string licences = text;
    for (const char* part : {"Quillor is free software under the MIT License", "Permission is hereby granted",
                             "FreeType License (FTL)",
                             "Portions of this software are copyright (c) 2022 The FreeType Project "
                             "(www.freetype.org). All rights reserved."}) {
        EXPECT_NE(licences.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(box, IDC_ABOUT_LICENCES), GWL_STYLE) & ES_READONLY);

    ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(::IsWindowVisible(box)) << "OK ends the box";
    ::DestroyWindow(box);
}

}  // namespace
