#include "main_dlg.h"

#include <commctrl.h>
#include <richedit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "about_box.h"
#include "bmf_export.h"
#include "file_drop.h"
#include "file_names.h"
#include "system_menu.h"
#include "window_text.h"

namespace {

// The choosers' proposed name is cut to what their 260-character buffer holds.
constexpr size_t kMaxProposedName = MAX_PATH - 1;

// The spaces in the second pair are part of the filter as the user has always seen it.
const wchar_t kFontFilter[] = L"True Type font file (*.ttf)\0*.ttf\0All files (*.*) \0 *.*\0";
const wchar_t kBmfFilter[] = L"BMF Files (*.bmf)\0*.bmf\0All files (*.*) \0 *.*\0";
constexpr DWORD kFontChooserFlags = OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
constexpr DWORD kOutputChooserFlags = OFN_LONGNAMES | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
static_assert(kFontChooserFlags == 0x00201808, "font chooser flags");
static_assert(kOutputChooserFlags == 0x0020080A, "output chooser flags");

// In client pixels for the dialog base units the layout was made for, 6 by 13
// (8-point MS Shell Dlg at 96 dpi).
const RECT kFaceIndexEditRect = {104, 88, 152, 113};
const RECT kHeightEditRect = {132, 112, 182, 137};
constexpr int kLayoutBaseX = 6;
constexpr int kLayoutBaseY = 13;

// With other base units (another dialog font, another dpi) the template's
// labels and spin controls move and grow, and a field left at its pixels
// would cover the end of its label; scaled, it keeps its place between them.
RECT InDialogProportion(HWND dialog, const RECT& rect) {
    RECT units = {0, 0, 4, 8};
    ::MapDialogRect(dialog, &units);
    const int baseX = units.right;
    const int baseY = units.bottom;
    return {::MulDiv(rect.left, baseX, kLayoutBaseX), ::MulDiv(rect.top, baseY, kLayoutBaseY),
            ::MulDiv(rect.right, baseX, kLayoutBaseX), ::MulDiv(rect.bottom, baseY, kLayoutBaseY)};
}

// Far beyond the control's own 32767 characters, which two long conversions
// fill; past its limit the control drops text without a word.
constexpr LPARAM kLogTextLimit = 64 * 1024 * 1024;

void CreateNumericField(KivEditbox& box, HWND dialog, const RECT& rect, int id, HFONT font, HWND spin) {
    box.Create(dialog, InDialogProportion(dialog, rect), id);
    ::SendMessageA(box.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ::ShowWindow(box.m_hWnd, SW_SHOW);
    // Made after the template's controls, the field would come last in the tab
    // order; it goes right after its label, the control before its spin control.
    ::SetWindowPos(box.m_hWnd, ::GetWindow(spin, GW_HWNDPREV), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// What one call of the conversion core says, each message on a line of its own,
// handed to the log panel in one piece when the call is done: one insertion and
// one repaint of the panel instead of one per message, while the dialog does not
// react anyway.
class CoreLog : public IConversionLog {
public:
    explicit CoreLog(IConversionLog& panel) : m_panel(panel) {}
    ~CoreLog() { Flush(); }
    CoreLog(const CoreLog&) = delete;
    CoreLog& operator=(const CoreLog&) = delete;

    void AppendText(const std::string& text, bool withTimestamp, bool bold) override {
        if (withTimestamp || bold) {
            Flush();
            m_panel.AppendText(EndLine(text), withTimestamp, bold);
            return;
        }
        m_pending += EndLine(text);
    }

private:
    static std::string EndLine(const std::string& text) {
        return !text.empty() && text.back() == '\n' ? text : text + "\n";
    }
    void Flush() {
        if (!m_pending.empty()) {
            m_panel.AppendText(m_pending, false, false);
            m_pending.clear();
        }
    }

    IConversionLog& m_panel;
    std::string m_pending;
};

// Clicks and keys that reached the queue while the dialog did not react were
// meant for a window in another state; none is played back afterwards.
void DiscardQueuedInput() {
    const DWORD until = ::GetTickCount();
    const UINT ranges[][2] = {
        {WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
    for (const auto& range : ranges) {
        MSG msg;
        // Bounded by the moment it began: a mouse moved on and on cannot keep it going.
        while (::PeekMessageA(&msg, nullptr, range[0], range[1], PM_REMOVE) &&
               static_cast<LONG>(msg.time - until) <= 0) {
        }
    }
}

// How many faces the file holds; 0 when it does not open.
int CountFaces(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return 0;
    }
    int count = 0;
    FT_Face face = nullptr;
    if (OpenFontFaceByName(library, path.c_str(), -1, &face) == 0) {
        count = static_cast<int>(face->num_faces);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return count;
}

// What a rendering for the live preview says: nothing of it is shown (Go
// reports the same when it converts).
class QuietLog : public IConversionLog {
public:
    void AppendText(const std::string&, bool, bool) override {}
};

// Gathers what is said before the log panel has a window.
class PendingLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Text += text; }
    std::string Text;
};

}  // namespace

CMainDlg::CMainDlg() {
    m_Settings.Load();
    // A stored face beyond the file's last is brought to the last, as the
    // field would bring it; the count is known only from the file itself.
    if (m_Settings.FaceIndex > 0) {
        const int faces = CountFaces(m_Settings.FontPath);
        if (faces > 0 && m_Settings.FaceIndex >= faces) {
            m_Settings.FaceIndex = faces - 1;
        }
    }
    // The log panel has no window yet: what this first load says is kept and
    // shown once it has one.
    PendingLog pending;
    {
        CoreLog log(pending);
        LoadFontFace(m_Font, m_Settings.FontPath.c_str(), m_Settings.FaceIndex, m_Settings.LoadedFaceIndex, log);
    }
    m_StartupLog = pending.Text;
    // The last output stays there to be previewed while the file does.
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(m_Settings.LastWrittenFile).c_str());
    if (!m_Settings.LastWrittenFile.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        m_LastWrittenFile = m_Settings.LastWrittenFile;
    }
}

CMainDlg::~CMainDlg() {
    FreeFont();
    m_FaceIndexEdit.reset();
    m_HeightEdit.reset();
    ReleaseIcons();
}

LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow();

    HINSTANCE module = _Module.GetModuleInstance();
    ReleaseIcons();
    m_BigIcon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_QUILLOR_LARGE), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                LR_DEFAULTCOLOR));
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_BigIcon));
    m_SmallIcon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_QUILLOR_SMALL), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                                  LR_DEFAULTCOLOR));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_SmallIcon));

    m_EditButton = GetDlgItem(IDC_EDIT_FONT);
    m_GoButton = GetDlgItem(IDC_GO);
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));

    m_FaceIndexSpin = GetDlgItem(IDC_FACE_INDEX_SPIN);
    m_FaceIndexEdit.reset(new KivEditbox(m_hWnd, IDC_FACE_INDEX_EDIT, this));
    CreateNumericField(*m_FaceIndexEdit, m_hWnd, kFaceIndexEditRect, IDC_FACE_INDEX_EDIT, font, m_FaceIndexSpin);
    ::SendMessageA(m_FaceIndexSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_FaceIndexEdit->m_hWnd), 0);

    m_HeightSpin = GetDlgItem(IDC_HEIGHT_SPIN);
    m_HeightEdit.reset(new KivEditbox(m_hWnd, IDC_HEIGHT_EDIT, this));
    CreateNumericField(*m_HeightEdit, m_hWnd, kHeightEditRect, IDC_HEIGHT_EDIT, font, m_HeightSpin);
    ::SendMessageA(m_HeightSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(m_HeightEdit->m_hWnd), 0);
    ::SendMessageA(m_HeightSpin, UDM_SETRANGE32, kMinHeight, kDialogMaxHeight);
    m_HeightEdit->m_nMode = KivEditbox::ModeInteger;
    m_HeightEdit->m_nMin = kMinHeight;
    m_HeightEdit->m_nMax = kDialogMaxHeight;

    m_HeightLabel = GetDlgItem(IDC_HEIGHT_LABEL);
    // A path too long for its line shows its end (the file's name), not its start.
    HWND path = GetDlgItem(IDC_FONT_PATH);
    ::SetWindowLongA(path, GWL_STYLE, ::GetWindowLongA(path, GWL_STYLE) | SS_PATHELLIPSIS);
    m_Log.SubclassWindow(GetDlgItem(IDC_LOG));
    ::SendMessageA(m_Log.m_hWnd, EM_EXLIMITTEXT, 0, kLogTextLimit);
    if (!m_StartupLog.empty()) {
        m_Log.AppendText(m_StartupLog, false, false);
        m_StartupLog.clear();
    }

    UpdateFontInfo();
    ::EnableWindow(m_EditButton, TRUE);

    AddSystemMenuItems(m_hWnd);
    EnablePreviewItem(m_hWnd, !m_LastWrittenFile.empty());
    ::DragAcceptFiles(m_hWnd, TRUE);
    return FALSE;
}

LRESULT CMainDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
    m_Settings.Save();
    // The modal loop ends on the quit message; the window goes with it.
    ::PostQuitMessage(0);
    return 0;
}

LRESULT CMainDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
    RECT client = {};
    GetClientRect(&client);
    // Laid out for base units 6 by 13 and scaled with the dialog's own, as the
    // template's controls are: at any dpi and dialog font "Go" stays below
    // the height row and the log below "Go".
    const RECT go = InDialogProportion(m_hWnd, {100, 145, 90, 23});
    const RECT log = InDialogProportion(m_hWnd, {10, 180, 20, 190});
    const UINT flags = SWP_NOZORDER | SWP_NOOWNERZORDER;
    ::SetWindowPos(m_GoButton, nullptr, client.right - go.left, go.top, go.right, go.bottom, flags);
    ::SetWindowPos(m_Log.m_hWnd, nullptr, client.left + log.left, log.top, client.right - client.left - log.right,
                   client.bottom - log.bottom, flags);
    return 0;
}

LRESULT CMainDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&) {
    if (m_hWnd == nullptr) {
        return 0;
    }
    RECT minimum = {0, 0, 340, 150};
    ::MapDialogRect(m_hWnd, &minimum);
    ::AdjustWindowRectEx(&minimum, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    limits->ptMinTrackSize.x = minimum.right - minimum.left;
    limits->ptMinTrackSize.y = minimum.bottom - minimum.top;
    return 0;
}

LRESULT CMainDlg::OnEditClicked(WORD, WORD, HWND, BOOL&) {
    const std::wstring proposed = WideFromUtf8(m_Settings.FontPath).substr(0, kMaxProposedName);
    CFileDialog chooser(TRUE, L"ttf", proposed.c_str(), kFontChooserFlags, kFontFilter);
    if (chooser.DoModal(::GetActiveWindow()) != IDOK) {
        return 0;
    }
    TakeFontFile(Utf8FromWide(chooser.m_szFileName));
    return 0;
}

void CMainDlg::TakeFontFile(const std::string& path) {
    if (::lstrcmpiW(WideFromUtf8(path).c_str(), WideFromUtf8(m_Settings.FontPath).c_str()) != 0) {
        m_Settings.FaceIndex = 0;
    }
    m_Settings.FontPath = path;
    LoadFont();
    UpdateFontInfo();
}

LRESULT CMainDlg::OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL&) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    DroppedFiles files = ReadDroppedFiles(drop);
    ::DragFinish(drop);
    std::string note = DropNote(files);
    if (!note.empty()) {
        CoreLog(m_Log).AppendText(note, false, false);  // a line of its own, as the core's messages
    }
    if (!files.First.empty()) {
        TakeFontFile(files.First);
    }
    return 0;
}

LRESULT CMainDlg::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    switch (SystemCommandOf(wParam)) {
    case kPreviewCommand:
        if (!m_LastWrittenFile.empty()) {
            m_Preview.Open(m_hWnd, m_LastWrittenFile);
        }
        return 0;
    case kLivePreviewCommand:
        UpdateLivePreview(true);
        return 0;
    case kAboutCommand: {
        CAboutDlg about;
        about.DoModal(m_hWnd);
        return 0;
    }
    default:
        bHandled = FALSE;
        return 0;
    }
}

LRESULT CMainDlg::OnGoClicked(WORD, WORD, HWND, BOOL&) {
    // Nothing to convert: said at once rather than after a file has been chosen.
    if (!(m_Font.LibraryReady && m_Font.FaceReady)) {
        CoreLog(m_Log).AppendText("Error writing font - no font loaded", false, false);
        return 0;
    }
    const std::wstring proposed = WideFromUtf8(m_Settings.LastOutputFile).substr(0, kMaxProposedName);
    CFileDialog chooser(FALSE, L"bmf", proposed.c_str(), kOutputChooserFlags, kBmfFilter);
    if (chooser.DoModal(::GetActiveWindow()) != IDOK) {
        return 0;
    }
    m_Settings.LastOutputFile = Utf8FromWide(chooser.m_szFileName);
    ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    ::EnableWindow(m_EditButton, FALSE);
    ConvertFont(m_Settings.LastOutputFile.c_str());
    DiscardQueuedInput();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    ::EnableWindow(m_EditButton, TRUE);
    return 0;
}

LRESULT CMainDlg::OnFaceIndexDeltaPos(int, LPNMHDR pnmh, BOOL&) {
    const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(pnmh);
    int value = step->iPos + step->iDelta;
    int low = 0;
    int high = 0;
    ::SendMessageA(m_FaceIndexSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    if (low <= value && value <= high && value != m_Settings.LoadedFaceIndex) {
        m_Settings.FaceIndex = value;
        LoadFont();
        UpdateFontInfo();
    }
    return 0;
}

LRESULT CMainDlg::OnHeightDeltaPos(int, LPNMHDR pnmh, BOOL&) {
    const NMUPDOWN* step = reinterpret_cast<const NMUPDOWN*>(pnmh);
    int value = step->iPos + step->iDelta;
    int low = 0;
    int high = 0;
    ::SendMessageA(m_HeightSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    if (low <= value && value <= high) {
        m_Settings.Height = value;
        WriteHeightLabel();
        UpdateLivePreview();
    }
    return 0;
}

void CMainDlg::OnValueChanged(int id, const std::string& text) {
    int value = std::atoi(text.c_str());
    if (id == IDC_FACE_INDEX_EDIT) {
        if (value == m_Settings.LoadedFaceIndex) {
            return;
        }
        m_Settings.FaceIndex = value;
        LoadFont();
        UpdateFontInfo();
    } else if (id == IDC_HEIGHT_EDIT) {
        const bool changed = value != m_Settings.Height;
        m_Settings.Height = value;
        WriteHeightLabel();
        if (changed) {
            UpdateLivePreview();
        }
    }
}

void CMainDlg::UpdateFontInfo() {
    SetControlTextUtf8(GetDlgItem(IDC_FONT_PATH), m_Settings.FontPath);
    if (m_Font.LibraryReady && m_Font.FaceReady) {
        FT_Face face = m_Font.Face;
        SetDlgItemText(IDC_FAMILY_NAME, face->family_name != nullptr ? face->family_name : "");
        SetDlgItemText(IDC_STYLE_NAME, face->style_name != nullptr ? face->style_name : "");
        int lastFace = static_cast<int>(face->num_faces) - 1;
        if (m_FaceIndexEdit) {
            ::ShowWindow(m_FaceIndexEdit->m_hWnd, SW_SHOW);
        }
        ::ShowWindow(m_FaceIndexSpin, SW_SHOW);
        ::SendMessageA(m_FaceIndexSpin, UDM_SETRANGE32, 0, lastFace);
        if (m_FaceIndexEdit) {
            m_FaceIndexEdit->m_nMode = KivEditbox::ModeInteger;
            m_FaceIndexEdit->m_nMin = 0;
            m_FaceIndexEdit->m_nMax = lastFace;
            m_FaceIndexEdit->SetIntValue(m_Settings.FaceIndex);
        }
        if (m_HeightEdit) {
            ::ShowWindow(m_HeightEdit->m_hWnd, SW_SHOW);
        }
        ::ShowWindow(m_HeightSpin, SW_SHOW);
        if (m_HeightEdit) {
            m_HeightEdit->SetIntValue(m_Settings.Height);
        }
        WriteHeightLabel();
    } else {
        SetDlgItemText(IDC_FAMILY_NAME, "<INVALID>");
        SetDlgItemText(IDC_STYLE_NAME, "<INVALID>");
        ::ShowWindow(m_FaceIndexSpin, SW_HIDE);
        ::ShowWindow(m_HeightSpin, SW_HIDE);
    }
    UpdateLivePreview();
}

void CMainDlg::UpdateLivePreview(bool open) {
    if (!open && m_LivePreview.m_hWnd == nullptr) {
        return;
    }
    char points[32];
    std::snprintf(points, sizeof points, "%.3f points", m_Settings.Height * 0.015625);
    std::string name = "current settings";
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!(m_Font.LibraryReady && m_Font.FaceReady)) {
        problem = "No font is loaded: choose a font file with \"Edit\" to see it here.";
    } else {
        FT_Face face = m_Font.Face;
        name = std::string(face->family_name != nullptr ? face->family_name : "") + " " +
               (face->style_name != nullptr ? face->style_name : "") + ", " + points;
        std::unique_ptr<BmfImage> image(new BmfImage());
        QuietLog quiet;
        if (RenderBmfImage(m_Font, m_Settings.Height, m_Settings.DPI, *image, quiet)) {
            bytes = EncodeBmfImage(*image);
        } else {
            problem = std::string("The face cannot be drawn at ") + points + ".";
        }
    }
    if (open) {
        m_LivePreview.OpenImage(m_hWnd, name, std::move(bytes), problem);
    } else {
        m_LivePreview.ImageChanged(name, std::move(bytes), problem);
    }
}

void CMainDlg::ReleaseIcons() {
    if (m_BigIcon != nullptr) {
        ::DestroyIcon(m_BigIcon);
        m_BigIcon = nullptr;
    }
    if (m_SmallIcon != nullptr) {
        ::DestroyIcon(m_SmallIcon);
        m_SmallIcon = nullptr;
    }
}

void CMainDlg::WriteHeightLabel() {
    char label[256];
    std::snprintf(label, sizeof label, "(i.e. %.3f points)", m_Settings.Height * 0.015625);
    ::SetWindowTextA(m_HeightLabel, label);
}

void CMainDlg::LoadFont() {
    CoreLog log(m_Log);
    LoadFontFace(m_Font, m_Settings.FontPath.c_str(), m_Settings.FaceIndex, m_Settings.LoadedFaceIndex, log);
}

void CMainDlg::FreeFont() {
    FreeFontFace(m_Font);
}

void CMainDlg::ConvertFont(const char* outputPath) {
    bool written = false;
    {
        CoreLog log(m_Log);
        written = ConvertFontToBmf(m_Font, m_Settings.Height, m_Settings.DPI, outputPath, log);
    }
    if (!written) {
        return;
    }
    m_LastWrittenFile = outputPath;
    m_Settings.LastWrittenFile = m_LastWrittenFile;
    EnablePreviewItem(m_hWnd, true);
    m_Preview.FileWritten(m_LastWrittenFile);
}
