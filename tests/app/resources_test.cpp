// The executable's resources as the system reads them: dialog template 129 field
// by field, the two icons at their sizes, and the application manifest.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource.h"

namespace {

// Reads a DLGTEMPLATEEX from its bytes; the layout is the one the dialog manager parses.
class TemplateReader {
public:
    // Keeps only the pointer, so the bytes must outlive the reader. Each read moves one shared
    // position forward, so calls have to follow the order of the fields in the template.
    TemplateReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    WORD Word() {
        const BYTE* p = Take(2);
        return static_cast<WORD>(p[0] | (p[1] << 8));
    }
    DWORD Dword() {
        const BYTE* p = Take(4);
        // The top byte is widened to DWORD before the shift: as a promoted int, a value of 0x80 or
        // more shifted by 24 would not fit.
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return *Take(1); }
    // A string or an ordinal (0xFFFF followed by the number, shown as "#n").
    std::string SzOrOrd() {
        // The first word decides the case: 0xFFFF means one more word holds an ordinal, 0 is an
        // empty string, and anything else is already the first character. The words 0xFFFF 0x0082
        // give "#130".
        WORD first = Word();
        if (first == 0xFFFF) {
            return "#" + std::to_string(Word());
        }
        std::string text;
        // The terminating zero is consumed too, which leaves the position on the next field. If
        // the data runs out, Take supplies zeros, so the loop still ends.
        for (WORD c = first; c != 0; c = Word()) {
            text += static_cast<char>(c < 0x80 ? c : '?');
        }
        return text;
    }
    // Rounds up to a multiple of 4 counted from the start of the template: 5 becomes 8, and 8
    // stays 8.
    void AlignDword() { m_pos = (m_pos + 3) & ~size_t(3); }
    size_t Position() const { return m_pos; }
    void Skip(size_t n) { Take(n); }

private:
    const BYTE* Take(size_t n) {
        // On a short template the test is marked failed but goes on. The position stays put, and
        // the zeros are static so that the returned pointer remains valid; 8 bytes cover the
        // largest value read here, a DWORD.
        if (m_pos + n > m_size) {
            ADD_FAILURE() << "template ends early at " << m_pos;
            static const BYTE zeros[8] = {};
            return zeros;
        }
        const BYTE* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

struct ExpectedControl {
    int Id;
    const char* ClassName;  // as the template may store it: a name, or the system ordinal
    // Null when the class can only be stored by name; otherwise the "#n" form that SzOrOrd
    // returns.
    const char* ClassOrdinal;
    const char* Text;
    short X, Y, W, H;
    DWORD Style;
};

// The order is that of the items in the template, and the row count is checked against the item
// count in its header. Adding, removing or moving a control in the dialog means the same change
// here.
const ExpectedControl kControls[] = {
    {-1, "STATIC", "#130", "Font to convert:", 5, 5, 80, 8, 0x50020000},
    {1011, "BUTTON", "#128", "Edit", 5, 15, 40, 12, 0x50030000},
    {1010, "STATIC", "#130", "", 52, 17, 260, 8, 0x50020000},
    {-1, "STATIC", "#130", "Font Family name:", 5, 30, 60, 8, 0x50020000},
    {1012, "STATIC", "#130", "", 70, 30, 260, 8, 0x50020000},
    {-1, "STATIC", "#130", "Font Style name:", 5, 40, 60, 8, 0x50020000},
    {1013, "STATIC", "#130", "", 70, 40, 260, 8, 0x50020000},
    {-1, "STATIC", "#130", "Font face index:", 5, 57, 60, 8, 0x50020000},
    {1014, "msctls_updown32", nullptr, "", 100, 55, 50, 12, 0x500000A2},
    {-1, "STATIC", "#130", "Font height (1/64 point):", 5, 72, 80, 8, 0x50020000},
    {1016, "msctls_updown32", nullptr, "", 120, 70, 20, 12, 0x500000A2},
    {1018, "STATIC", "#130", "", 140, 72, 200, 8, 0x50020000},
    {1000, "BUTTON", "#128", "Go", 330, 70, 60, 15, 0x50030001},
    {1001, "RichEdit20A", nullptr, "", 5, 105, 390, 150, 0x50B10884},
};

// Returns a copy of a resource in the running executable. An empty vector means it was not found,
// so callers assert on that before reading.
std::vector<BYTE> ResourceBytes(LPCSTR type, int id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(module, found);
    const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

TEST(MainDialogTemplate, HeaderHoldsCaptionSizeFontAndStyles) {
    std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCEA(5) /* RT_DIALOG */, IDD_MAINDLG);
    ASSERT_FALSE(bytes.empty());
    TemplateReader t(bytes.data(), bytes.size());
    EXPECT_EQ(t.Word(), 1);       // dlgVer: a DIALOGEX
    EXPECT_EQ(t.Word(), 0xFFFF);  // signature
    EXPECT_EQ(t.Dword(), 0u);     // help id
    EXPECT_EQ(t.Dword(), 0u) << "extended style";
    EXPECT_EQ(t.Dword(), 0x02CF0048u) << "style";
    EXPECT_EQ(t.Word(), std::size(kControls));
    // Position x and y, then width and height, in dialog units.
    EXPECT_EQ(t.Short(), 0);
    EXPECT_EQ(t.Short(), 0);
    EXPECT_EQ(t.Short(), 400);
    EXPECT_EQ(t.Short(), 272);
    EXPECT_EQ(t.SzOrOrd(), "") << "menu";
    EXPECT_EQ(t.SzOrOrd(), "") << "window class";
    EXPECT_EQ(t.SzOrOrd(), "Quillor");
    EXPECT_EQ(t.Word(), 8) << "point size";
    // Weight, italic and charset are read only to reach the typeface name; their values are not
    // checked.
    t.Word();  // weight
    t.Byte();  // italic
    t.Byte();  // charset
    EXPECT_EQ(t.SzOrOrd(), "MS Shell Dlg");
}

TEST(MainDialogTemplate, ControlsInTabOrderWithIdsClassesTextsPositionsAndStyles) {
    std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCEA(5), IDD_MAINDLG);
    ASSERT_FALSE(bytes.empty());
    TemplateReader t(bytes.data(), bytes.size());
    // Steps over the 26 fixed bytes the header test checks: version, signature, help id, extended
    // style, style, item count and four shorts. The three strings that follow vary in length, so
    // they have to be parsed.
    t.Skip(2 + 2 + 4 + 4 + 4 + 2 + 8);
    t.SzOrOrd();
    t.SzOrOrd();
    t.SzOrOrd();
    // Point size, weight, italic and charset, with the typeface name after them. A template has
    // these fields only when its style includes DS_SETFONT.
    t.Skip(2 + 2 + 1 + 1);
    t.SzOrOrd();
    for (const ExpectedControl& expected : kControls) {
        SCOPED_TRACE("control " + std::to_string(expected.Id) + " \"" + expected.Text + "\"");
        // Every item starts on a DWORD boundary, while the strings before it can end on any even
        // offset. Without this step the fields after an odd-length text would be read two bytes
        // off.
        t.AlignDword();
        EXPECT_EQ(t.Dword(), 0u) << "help id";
        EXPECT_EQ(t.Dword(), 0u) << "extended style";
        EXPECT_EQ(t.Dword(), expected.Style) << "style";
        EXPECT_EQ(t.Short(), expected.X);
        EXPECT_EQ(t.Short(), expected.Y);
        EXPECT_EQ(t.Short(), expected.W);
        EXPECT_EQ(t.Short(), expected.H);
        // The id takes a full DWORD in the extended template, so a label's 0xFFFFFFFF becomes -1
        // through the cast.
        EXPECT_EQ(static_cast<int>(t.Dword()), expected.Id);
        std::string cls = t.SzOrOrd();
        // Turns a matching ordinal into the class name, so "#130" and "STATIC" both pass. Any
        // other ordinal stays as "#n" and fails the comparison.
        if (expected.ClassOrdinal != nullptr && cls == expected.ClassOrdinal) {
            cls = expected.ClassName;
        }
        EXPECT_STRCASEEQ(cls.c_str(), expected.ClassName);
        EXPECT_EQ(t.SzOrOrd(), expected.Text);
        WORD extra = t.Word();
        EXPECT_EQ(extra, 0) << "creation data";
        // Steps over creation data even after the check above has failed, which keeps the next
        // item readable.
        t.Skip(extra);
    }
    t.AlignDword();
    // Allows at most 3 bytes of padding at the end: with 1000 bytes, the position must be 997 or
    // more.
    EXPECT_GE(t.Position(), bytes.size() - 3) << "bytes after the last control";
}

// The dialog manager builds every control from the template: the rich-edit and
// up-down classes are there once their libraries are loaded.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST(MainDialogTemplate, DialogManagerCreatesEveryControl) {
    INITCOMMONCONTROLSEX request = {sizeof request, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&request);
    // Loading the library registers the RichEdit20A class. Without it the dialog manager cannot
    // create that control, and the dialog handle below is null.
    LoadLibraryA("RICHED20.DLL");
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAINDLG), nullptr,
                                     PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    char caption[32] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Quillor");
    // The template's style has no WS_VISIBLE, so the window stays hidden until something shows it.
    EXPECT_FALSE(IsWindowVisible(dialog));
    for (const ExpectedControl& expected : kControls) {
        // Several labels share the id -1, so GetDlgItem could not tell them apart.
        if (expected.Id == -1) {
            continue;
        }
        SCOPED_TRACE("control " + std::to_string(expected.Id));
        HWND control = GetDlgItem(dialog, expected.Id);
        ASSERT_NE(control, nullptr);
        char cls[64] = {};
        GetClassNameA(control, cls, sizeof cls);
        EXPECT_STRCASEEQ(cls, expected.ClassName);
        // MapDialogRect converts corners, not sizes, so right and bottom are built from position
        // plus size. The result in pixels depends on the dialog's font.
        RECT units = {expected.X, expected.Y, expected.X + expected.W, expected.Y + expected.H};
        MapDialogRect(dialog, &units);
        RECT actual = {};
        GetWindowRect(control, &actual);
        // GetWindowRect answers in screen coordinates; this brings them into the dialog's client
        // area, treating the RECT as two points.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, units.left);
        EXPECT_EQ(actual.top, units.top);
    }
    DestroyWindow(dialog);
}

TEST(Icons, SmallIsOne16By16ImageAndLargeOne32By32Image) {
    struct Case {
        int Id;
        int Size;
    } cases[] = {{IDI_QUILLOR_SMALL, 16}, {IDI_QUILLOR_LARGE, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE("icon " + std::to_string(c.Id));
        // RT_GROUP_ICON: a directory of the images in the icon.
        std::vector<BYTE> group = ResourceBytes(MAKEINTRESOURCEA(14), c.Id);
        // A 6-byte header and one 14-byte entry must be there before the bytes are indexed. Bytes
        // 4 and 5 hold the image count, bytes 6 and 7 the first image's width and height.
        ASSERT_GE(group.size(), 6u + 14u);
        EXPECT_EQ(group[4] | (group[5] << 8), 1) << "images";
        EXPECT_EQ(group[6], c.Size);
        EXPECT_EQ(group[7], c.Size);
        HICON icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.Id), IMAGE_ICON, c.Size, c.Size, LR_DEFAULTCOLOR));
        ASSERT_NE(icon, nullptr);
        // The icon was loaded without LR_SHARED, so this test owns it and has to destroy it.
        DestroyIcon(icon);
    }
}

TEST(Manifest, BindsCommonControlsSixRunsAsInvokerAndIsDpiAware) {
    std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, 1);
    ASSERT_FALSE(bytes.empty());
    // The searches below match raw text, so a change in attribute order, quoting or spacing fails
    // them even if the manifest means the same.
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    // Aware of the system's dpi: drawn sharp at it rather than stretched from 96.
    EXPECT_NE(text.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
              std::string::npos);
}

}  // namespace
