/*
 * Shows a BMF font in a scrollable window, as a 16 by 16 grid of character codes with a sample
 * line below. The font comes from a file or from bytes in memory; whichever it is, Load parses it
 * and then either sets m_problem or lets Layout derive the cell size and the sample bitmap.
 * Positions are worked out in content pixels from the zoom, and the scroll offset is subtracted
 * only when something is placed in the client area. A change of content, zoom or window size has
 * to pass through UpdateScrollBars, which brings the stored offsets back into range.
 */
#include "preview_window.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "file_names.h"
#include "window_text.h"

namespace {

// The largest file the format can describe (256 glyphs of 255 x 255 pixels),
// with room to spare; anything bigger is not read into memory.
constexpr DWORD kMaxFileSize = 32 * 1024 * 1024;
// Sizes in pixels at 96 dpi; Px gives them at the system's dpi.
// The window's first size: the grid and sample of a 12-point font at zoom 2.
constexpr LONG kWidth = 780;
constexpr LONG kHeight = 640;
constexpr int kMargin = 8;
constexpr int kLinePixels = 16;

// Asked of the screen once and then kept; 0 marks "not asked yet", so a failed or senseless answer
// is stored as 96 and not asked for again.
int SystemDpi() {
    static int dpi = 0;
    if (dpi == 0) {
        HDC screen = ::GetDC(nullptr);
        dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr) {
            ::ReleaseDC(nullptr, screen);
        }
        if (dpi <= 0) {
            dpi = 96;
        }
    }
    return dpi;
}

// MulDiv rounds to the nearest pixel: 16 becomes 24 at 144 dpi and stays 16 at 96.
int Px(int pixelsAt96) {
    return ::MulDiv(pixelsAt96, SystemDpi(), 96);
}
// The sample line is cut at this width (file pixels); a line of 255-pixel glyphs
// would otherwise take megabytes.
constexpr int kMaxSampleWidth = 4096;
const char kSampleText[] = "The quick brown fox jumps over the lazy dog 0123456789";
const COLORREF kGridColour = RGB(200, 200, 200);
const COLORREF kMissingColour = RGB(238, 238, 238);
const COLORREF kLabelColour = RGB(96, 96, 96);

// The name part of a path, for the title.
std::string FileNameOf(const std::string& path) {
    // The colon counts as a separator too, so "C:a.bmf" gives "a.bmf"; a path with no separator is
    // its own name.
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The whole file, or why not.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    // Sharing read, write and delete lets another program replace or remove the file while it is
    // open here.
    HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = "The file " + path + " could not be opened; it may have been moved or deleted.";
        return false;
    }
    LARGE_INTEGER size = {};
    bool ok = ::GetFileSizeEx(file, &size) != 0;
    // Checked before the resize, so an oversized file costs no memory, and the casts to size_t and
    // DWORD below cannot cut the size.
    if (ok && size.QuadPart > kMaxFileSize) {
        ::CloseHandle(file);
        problem = "The file " + path + " is far too large to be a BMF file.";
        return false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD done = 0;
        // ReadFile may deliver less than was asked for, so the loop goes on from what has arrived.
        // Success with 0 bytes means the file became shorter after its size was taken, and counts
        // as a failure. An empty file skips the loop and succeeds with no bytes.
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            ok = ::ReadFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &got, nullptr) != 0 &&
                 got > 0;
            done += got;
        }
    }
    ::CloseHandle(file);
    if (!ok) {
        bytes.clear();
        problem = "The file " + path + " could not be read.";
        return false;
    }
    return true;
}

// An 8-bit top-down DIB whose palette turns coverage into ink: 0 white, 255 black.
struct CoverageBitmapInfo {
    BITMAPINFOHEADER Header;
    // BITMAPINFO itself declares a single colour entry; this layout puts room for all 256 right
    // behind the header, where GDI looks for them.
    RGBQUAD Colours[256];
};

// The result points to one static structure that the next call overwrites, so it is to be used at
// once and from one thread. The palette is filled on the first call only, the header on each.
const BITMAPINFO* CoverageInfo(int width, int height) {
    static CoverageBitmapInfo info;
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; ++i) {
            // Coverage 0 gives level 255 (white), 255 gives 0 (black), and 64 gives 191, a light
            // grey.
            BYTE level = static_cast<BYTE>(255 - i);
            info.Colours[i] = {level, level, level, 0};
        }
        ready = true;
    }
    info.Header = {};
    info.Header.biSize = sizeof info.Header;
    info.Header.biWidth = width;
    // A negative height tells GDI that the first row in memory is the top one, the order in which
    // the pixel buffers are passed to it.
    info.Header.biHeight = -height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = 8;
    info.Header.biCompression = BI_RGB;
    info.Header.biClrUsed = 256;
    return reinterpret_cast<const BITMAPINFO*>(&info);
}

// An opaque text call with no text fills the rectangle with the background colour, so there is no
// brush to create and delete. The DC keeps that background colour afterwards.
void FillRect(HDC dc, const RECT& rect, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Right and bottom edges are exclusive: rectangles that merely touch, one ending at 10 and the
// other starting at 10, do not intersect.
bool Intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Beside the owner, right or left of it, where its monitor's work area leaves
// room for a window of at least kMinWindowWidth; else down and right of the owner's
// top left corner. Never larger than the work area, always inside it.
constexpr LONG kMinWindowWidth = 400;
constexpr LONG kMinWindowHeight = 300;

RECT PlaceBeside(HWND owner) {
    RECT place = {};
    ::GetWindowRect(owner, &place);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoA(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const LONG height = std::min<LONG>(Px(kHeight), work.bottom - work.top);
    // The top follows the owner's but moves up when the window would pass the bottom: with a work
    // area from 0 to 1040 and a height of 640, an owner at 600 gives 400.
    const LONG top = std::max(std::min(place.top, work.bottom - height), work.top);
    const LONG roomRight = work.right - place.right;
    const LONG roomLeft = place.left - work.left;
    // The roomier side is taken, the right one on a tie. At 96 dpi, with a work area from 0 to
    // 1920 and an owner from 100 to 700, there are 1220 pixels on the right and 100 on the left,
    // so the window spans 700 to 1480.
    if (std::max(roomRight, roomLeft) >= Px(kMinWindowWidth)) {
        const LONG width = std::min<LONG>(Px(kWidth), std::max(roomRight, roomLeft));
        const LONG left = roomRight >= roomLeft ? place.right : place.left - width;
        return {left, top, left + width, top + height};
    }
    const LONG width = std::min<LONG>(Px(kWidth), work.right - work.left);
    LONG left = std::max(std::min(place.left + Px(40), work.right - width), work.left);
    LONG down = std::max(std::min(place.top + Px(40), work.bottom - height), work.top);
    return {left, down, left + width, down + height};
}

// Zoom is counted in parts of kZoomUnit, which stands for one screen pixel per file pixel. Below
// it a step doubles, from it on a step adds one whole unit; PreviousZoom takes the same steps
// back. Neither keeps to the limits, which is left to the callers.
int NextZoom(int zoom) {
    return zoom < PreviewWindow::kZoomUnit ? zoom * 2 : zoom + PreviewWindow::kZoomUnit;
}

int PreviousZoom(int zoom) {
    return zoom <= PreviewWindow::kZoomUnit ? zoom / 2 : zoom - PreviewWindow::kZoomUnit;
}

// DIB rows take a multiple of four bytes: widths 5 to 8 all give 8. Buffers handed to
// StretchDIBits must use this stride, since GDI works it out from the width alone.
int DibStride(int width) {
    return (width + 3) & ~3;
}

}  // namespace

PreviewWindow::PreviewWindow() {
    bmf_error error;
    bmf_parse(&m_font, nullptr, 0, &error);  // no glyph until a file is read
}

PreviewWindow::~PreviewWindow() {
    // The IsWindow test keeps DestroyWindow away from a handle whose window has already gone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
}

void PreviewWindow::Open(HWND owner, const std::string& path) {
    // An m_imageProblem left by an earlier OpenImage does no harm: Load looks at it only while
    // m_fromMemory is set.
    m_fromMemory = false;
    m_path = path;
    Show(owner);
}

void PreviewWindow::OpenImage(HWND owner, const std::string& name, std::vector<std::uint8_t> bytes,
                              const std::string& problem) {
    m_fromMemory = true;
    m_imageName = name;
    m_imageProblem = problem;
    m_bytes = std::move(bytes);
    Show(owner);
}

void PreviewWindow::ImageChanged(const std::string& name, std::vector<std::uint8_t> bytes,
                                 const std::string& problem) {
    // A closed window stays closed, and one that shows a file is not taken over. Otherwise zoom
    // and scroll position survive the change, as far as the new content allows.
    if (m_hWnd == nullptr || !m_fromMemory) {
        return;
    }
    m_imageName = name;
    m_imageProblem = problem;
    m_bytes = std::move(bytes);
    Load();
}

void PreviewWindow::Show(HWND owner) {
    if (m_hWnd == nullptr) {
        RECT rect = PlaceBeside(owner);
        // Set before Create, because messages sent during creation can already reach handlers that
        // use the zoom and the offsets.
        m_zoom = kZoomUnit;
        m_scrollX = m_scrollY = 0;
        if (Create(owner, rect, nullptr) == nullptr) {
            return;
        }
        // The label sizes must be known before Load, whose scroll range depends on them through
        // GridOrigin and the pitches. The font is a stock object and needs no deleting.
        m_labelFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        HDC dc = ::GetDC(m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, m_labelFont);
        SIZE extent = {};
        ::GetTextExtentPoint32A(dc, "0xF0", 4, &extent);
        m_labelWidth = extent.cx;
        m_labelHeight = extent.cy;
        ::GetTextExtentPoint32A(dc, "W", 1, &extent);
        m_columnLabelWidth = extent.cx + Px(2);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
        Load();
        // First the whole grid in view, as large as that allows.
        m_zoom = FittingZoom();
        // Load set the bars for the starting zoom; they are set again for the fitted one. Only a
        // newly created window gets here, so one already open keeps the zoom the user chose.
        UpdateScrollBars();
    } else {
        Load();
    }
    if (::IsIconic(m_hWnd)) {
        ShowWindow(SW_RESTORE);
    }
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
}

void PreviewWindow::FileWritten(const std::string& path) {
    if (m_hWnd == nullptr || m_fromMemory) {
        return;
    }
    m_path = path;
    Load();
}

void PreviewWindow::Load() {
    // Everything derived from the previous font is dropped first, so a failure below leaves no old
    // cell size or sample behind.
    m_problem.clear();
    m_cellWidth = m_cellHeight = 0;
    m_samplePixels.clear();
    m_sampleWidth = m_sampleHeight = m_sampleStride = 0;

    bmf_error error;
    if (m_fromMemory && !m_imageProblem.empty()) {
        m_problem = m_imageProblem;
        // Parsing nothing empties m_font, so that no glyph of the previous font can be found while
        // the message is shown.
        bmf_parse(&m_font, nullptr, 0, &error);
    } else if (!m_fromMemory && !ReadWholeFile(m_path, m_bytes, m_problem)) {
        // A failed read has already put its reason into m_problem; a successful one has filled
        // m_bytes and falls through to the parse below.
        bmf_parse(&m_font, nullptr, 0, &error);
    } else if (bmf_parse(&m_font, m_bytes.data(), m_bytes.size(), &error) != BMF_OK) {
        char text[BMF_ERROR_TEXT_SIZE];
        m_problem = (m_fromMemory ? "The image" : "The file " + m_path) + " is not a valid BMF file: " +
                    bmf_format_error(&error, text, sizeof text) + ".";
    } else {
        Layout();
    }
    SetCaptionUtf8(m_hWnd, "Quillor preview - " + (m_fromMemory ? m_imageName : FileNameOf(m_path)));
    UpdateScrollBars();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void PreviewWindow::Layout() {
    // Every cell holds the widest glyph from its pen and a whole line.
    int width = 1;
    for (int i = 0; i < m_font.glyph_count; ++i) {
        const bmf_glyph& glyph = m_font.glyphs[i];
        // For example, a glyph with left 2, width 9 and advance 10 needs 11 pixels. The start
        // value of 1 keeps the cell from being empty even in a font without glyphs.
        width = std::max({width, glyph.left + glyph.width, glyph.advance});
    }
    m_cellWidth = width;
    m_cellHeight = std::max(m_font.line_advance, 1);

    const size_t length = sizeof kSampleText - 1;
    const auto* text = reinterpret_cast<const unsigned char*>(kSampleText);
    bmf_extent extent;
    bmf_measure(&m_font, text, length, &extent);
    // Ink left of the pen's start (a negative left) still shows.
    const long long start = extent.ink_left < 0 ? -extent.ink_left : 0;
    // With ink_left -3, advance 500 and ink_right 498, start is 3 and the width 503: the pen
    // begins at 3 and the first ink lands in column 0.
    const long long right = std::max(extent.advance, extent.ink_right) + start;
    m_sampleWidth = static_cast<int>(std::min<long long>(std::max<long long>(right, 1), kMaxSampleWidth));
    m_sampleHeight = m_cellHeight;
    m_sampleStride = DibStride(m_sampleWidth);
    // Zero is no coverage, which the palette shows as white paper.
    m_samplePixels.assign(static_cast<size_t>(m_sampleStride) * m_sampleHeight, 0);
    bmf_draw(&m_font, text, length, m_samplePixels.data(), m_sampleWidth, m_sampleHeight,
             static_cast<size_t>(m_sampleStride), static_cast<int>(start), m_font.baseline, 255, BMF_BLEND_MAX);
}

// The grid's top left corner in content pixels, before scrolling. It leaves room for the row
// labels on the left and the column labels above: at 96 dpi, labels of 26 by 13 pixels give (40,
// 25).
POINT PreviewWindow::GridOrigin() const {
    return {Px(kMargin) + m_labelWidth + Px(6), Px(kMargin) + m_labelHeight + Px(4)};
}

// Rounds down, but something that has a size never vanishes: at half the unit 5 gives 2, and 1
// still gives 1.
int PreviewWindow::Scaled(int n) const {
    return n > 0 ? std::max(n * m_zoom / kZoomUnit, 1) : 0;
}

int PreviewWindow::ColumnPitch() const {
    // At small zooms the label is wider than the cell and sets the pitch, so neighbouring labels
    // do not run together. The extra pixel is the grid line.
    return std::max(Scaled(m_cellWidth), m_columnLabelWidth) + 1;
}

int PreviewWindow::RowPitch() const {
    return std::max(Scaled(m_cellHeight), m_labelHeight) + 1;
}

// Tries the zoom steps from the largest down and returns the first at which all 16 columns and
// rows fit, or kMinZoom when none does. The sample line is not counted and may need scrolling.
int PreviewWindow::FittingZoom() {
    if (!m_problem.empty() || m_cellWidth <= 0) {
        return kZoomUnit;
    }
    RECT client = {};
    GetClientRect(&client);
    const int kept = m_zoom;
    int zoom = kMinZoom;
    for (int candidate = kMaxZoom; candidate >= kMinZoom; candidate = PreviousZoom(candidate)) {
        // The pitches read m_zoom, so each candidate is put there for the test; the value kept
        // above goes back before the return, and the caller decides what to set.
        m_zoom = candidate;
        const POINT grid = GridOrigin();
        if (grid.x + 16 * ColumnPitch() + 1 + Px(kMargin) <= client.right &&
            grid.y + 16 * RowPitch() + 1 + Px(kMargin) <= client.bottom) {
            zoom = candidate;
            break;
        }
    }
    m_zoom = kept;
    return zoom;
}

POINT PreviewWindow::SampleOrigin() const {
    POINT grid = GridOrigin();
    // Below the grid's closing line by two margins. It starts at the left margin, under the row
    // labels, not at the grid's edge.
    return {Px(kMargin), grid.y + 16 * RowPitch() + 1 + 2 * Px(kMargin)};
}

SIZE PreviewWindow::ContentSize() const {
    // No extent means no scroll bars: the message is wrapped to the client area instead.
    if (!m_problem.empty()) {
        return {0, 0};
    }
    POINT grid = GridOrigin();
    POINT sample = SampleOrigin();
    LONG right = std::max<LONG>(grid.x + 16 * ColumnPitch() + 1, sample.x + Scaled(m_sampleWidth));
    return {right + Px(kMargin), sample.y + Scaled(m_sampleHeight) + Px(kMargin)};
}

// Gives the cell in client coordinates, with the scroll offset taken off; on false, rect is left
// untouched. The arithmetic has to match PaintGrid's.
bool PreviewWindow::GlyphCellRect(int code, RECT& rect) const {
    if (!m_problem.empty() || bmf_find(&m_font, code) == nullptr) {
        return false;
    }
    POINT grid = GridOrigin();
    // The low four bits choose the column and the high four the row: code 65 (0x41) is in column
    // 1, row 4. The 1 steps over the grid line.
    rect.left = grid.x + (code % 16) * ColumnPitch() + 1 - m_scrollX;
    rect.top = grid.y + (code / 16) * RowPitch() + 1 - m_scrollY;
    rect.right = rect.left + Scaled(m_cellWidth);
    rect.bottom = rect.top + Scaled(m_cellHeight);
    return true;
}

void PreviewWindow::SetZoom(int zoom) {
    zoom = std::min(std::max(zoom, kMinZoom), kMaxZoom);
    if (zoom == m_zoom) {
        return;
    }
    // The offsets grow with the zoom, so roughly the same part stays at the top left: 100 becomes
    // 200 when the zoom doubles. This needs the old m_zoom, which is therefore replaced
    // afterwards.
    m_scrollX = m_scrollX * zoom / m_zoom;
    m_scrollY = m_scrollY * zoom / m_zoom;
    m_zoom = zoom;
    UpdateScrollBars();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void PreviewWindow::UpdateScrollBars() {
    // Showing or hiding a bar resizes the client area, which comes back here.
    if (m_updatingScrollBars || m_hWnd == nullptr) {
        return;
    }
    m_updatingScrollBars = true;
    SIZE content = ContentSize();
    RECT client = {};
    GetClientRect(&client);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range's end is inclusive, hence the 1 taken off. For content of 800 and a page of 500,
    // nMax is 799 and the furthest position 799 - 500 + 1 = 300, which brings the last pixel to
    // the edge.
    info.nMax = std::max<LONG>(content.cx - 1, 0);
    info.nPage = static_cast<UINT>(client.right);
    info.nPos = m_scrollX;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    info.nMax = std::max<LONG>(content.cy - 1, 0);
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = m_scrollY;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    // Windows has limited the positions to the new range; reading them back keeps the offsets
    // equal to what the bars show, for instance after zooming out.
    info.fMask = SIF_POS;
    ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
    m_scrollX = info.nPos;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    m_scrollY = info.nPos;
    m_updatingScrollBars = false;
}

// Callers may pass positions beyond either end: Windows limits them, and the value read back is
// the one used. Nothing is redrawn when that leaves the offsets as they were.
void PreviewWindow::ScrollTo(int x, int y) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = x;
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    info.nPos = y;
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
    int newX = info.nPos;
    ::GetScrollInfo(m_hWnd, SB_VERT, &info);
    int newY = info.nPos;
    if (newX != m_scrollX || newY != m_scrollY) {
        m_scrollX = newX;
        m_scrollY = newY;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

LRESULT PreviewWindow::OnScroll(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
    const int bar = uMsg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, bar, &info);
    int pos = info.nPos;
    // The horizontal codes (SB_LINELEFT and the rest) have the same values as the vertical ones,
    // so one switch serves both bars.
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        pos -= Px(kLinePixels);
        break;
    case SB_LINEDOWN:
        pos += Px(kLinePixels);
        break;
    case SB_PAGEUP:
        pos -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        pos += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // nTrackPos has 32 bits, whereas the position packed into wParam has only 16 and would
        // wrap in tall content.
        pos = info.nTrackPos;
        break;
    case SB_TOP:
        pos = info.nMin;
        break;
    case SB_BOTTOM:
        pos = info.nMax;
        break;
    default:
        return 0;
    }
    if (bar == SB_HORZ) {
        ScrollTo(pos, m_scrollY);
    } else {
        ScrollTo(m_scrollX, pos);
    }
    return 0;
}

LRESULT PreviewWindow::OnMouseWheel(UINT, WPARAM wParam, LPARAM, BOOL&) {
    int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
        int zoom = m_zoom;
        // All steps are gathered first and applied by one SetZoom, which also brings an overshoot
        // back within the limits.
        for (; notches > 0; --notches) {
            zoom = NextZoom(zoom);
        }
        for (; notches < 0; ++notches) {
            zoom = PreviousZoom(zoom);
        }
        SetZoom(zoom);
    } else {
        // A positive delta means the wheel was turned away from the user, which scrolls up. One
        // notch is three lines, 48 pixels at 96 dpi.
        ScrollTo(m_scrollX, m_scrollY - notches * 3 * Px(kLinePixels));
    }
    return 0;
}

LRESULT PreviewWindow::OnChar(UINT, WPARAM wParam, LPARAM, BOOL&) {
    switch (wParam) {
    case '+':
    case '=':  // the + key without Shift
        SetZoom(NextZoom(m_zoom));
        break;
    case '-':
    case '_':
        SetZoom(PreviousZoom(m_zoom));
        break;
    default:
        break;
    }
    return 0;
}

LRESULT PreviewWindow::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL&) {
    RECT client = {};
    GetClientRect(&client);
    const int line = Px(kLinePixels);
    switch (wParam) {
    case VK_ESCAPE:
        // Posted rather than sent, so this handler has returned before the window closes.
        PostMessage(WM_CLOSE);
        break;
    case VK_UP:
        ScrollTo(m_scrollX, m_scrollY - line);
        break;
    case VK_DOWN:
        ScrollTo(m_scrollX, m_scrollY + line);
        break;
    case VK_LEFT:
        ScrollTo(m_scrollX - line, m_scrollY);
        break;
    case VK_RIGHT:
        ScrollTo(m_scrollX + line, m_scrollY);
        break;
    case VK_PRIOR:
        ScrollTo(m_scrollX, m_scrollY - client.bottom);
        break;
    case VK_NEXT:
        ScrollTo(m_scrollX, m_scrollY + client.bottom);
        break;
    case VK_HOME:
        ScrollTo(0, 0);
        break;
    case VK_END:
        // The full height lies past the last valid position; ScrollTo ends at the bottom.
        ScrollTo(m_scrollX, ContentSize().cy);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT PreviewWindow::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL&) {
    auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    // Half the width PlaceBeside asks for: the user may shrink the window to 200 by 150 pixels at
    // 96 dpi.
    limits->ptMinTrackSize.x = Px(kMinWindowWidth) / 2;
    limits->ptMinTrackSize.y = Px(kMinWindowHeight) / 2;
    return 0;
}

LRESULT PreviewWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&) {
    // The whole client area is then redrawn, since a message wraps differently at another width.
    UpdateScrollBars();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT PreviewWindow::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) {
    return 1;  // the paint covers every pixel
}

LRESULT PreviewWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client = {};
    GetClientRect(&client);
    // Drawn off screen first, so that nothing flickers while it scrolls.
    HDC memory = ::CreateCompatibleDC(dc);
    // Made compatible with the window's DC, because a fresh memory DC holds a monochrome bitmap
    // and would yield another. At least 1 by 1, for a client area that has shrunk to nothing.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // Only the part to be repainted is drawn and copied; the rest of the bitmap has undefined
        // content and must not reach the screen.
        Paint(memory, ps.rcPaint);
        ::BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                 ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        ::SelectObject(memory, old);
    } else {
        // Without the off-screen bitmap the picture is drawn straight to the window, which may
        // flicker but is complete.
        Paint(dc, ps.rcPaint);
    }
    if (bitmap != nullptr) {
        ::DeleteObject(bitmap);
    }
    if (memory != nullptr) {
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT PreviewWindow::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&) {
    RECT client = {};
    GetClientRect(&client);
    // Here the caller supplies the DC in wParam, and the whole client area is drawn, as there is
    // no update region to go by.
    Paint(reinterpret_cast<HDC>(wParam), client);
    return 0;
}

void PreviewWindow::Paint(HDC dc, const RECT& area) const {
    FillRect(dc, area, RGB(255, 255, 255));
    HGDIOBJ oldFont = ::SelectObject(dc, m_labelFont);
    ::SetBkMode(dc, TRANSPARENT);
    if (!m_problem.empty()) {
        RECT client = {};
        GetClientRect(&client);
        ::InflateRect(&client, -Px(kMargin), -Px(kMargin));
        ::SetTextColor(dc, RGB(0, 0, 0));
        // Drawn as wide text so that any character in the path shows; DT_NOPREFIX keeps an "&" in
        // it from becoming an underline.
        const std::wstring problem = WideFromUtf8(m_problem);
        ::DrawTextW(dc, problem.c_str(), -1, &client, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    } else {
        PaintGrid(dc, area);
    }
    ::SelectObject(dc, oldFont);
}

void PreviewWindow::PaintGrid(HDC dc, const RECT& area) const {
    const POINT grid = GridOrigin();
    const int pitchX = ColumnPitch();
    const int pitchY = RowPitch();
    const int left = grid.x - m_scrollX;
    const int top = grid.y - m_scrollY;

    ::SetTextColor(dc, kLabelColour);
    for (int i = 0; i < 16; ++i) {
        char label[8];
        RECT column = {left + i * pitchX, top - m_labelHeight - Px(4), left + (i + 1) * pitchX, top};
        std::snprintf(label, sizeof label, "%X", i);
        ::DrawTextA(dc, label, -1, &column, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
        RECT row = {left - m_labelWidth - Px(6), top + i * pitchY, left - Px(4), top + (i + 1) * pitchY};
        // The row's number is the high hex digit of its codes: row 10 is labelled "0xA0", and
        // column 5 in it is code 0xA5.
        std::snprintf(label, sizeof label, "0x%X0", i);
        ::DrawTextA(dc, label, -1, &row, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    // The lines are not drawn one by one: the whole block is filled with the line colour, and the
    // cells painted over it leave the gaps between them showing. Where a label sets the pitch, the
    // gap is wider than one pixel.
    RECT lines = {left, top, left + 16 * pitchX + 1, top + 16 * pitchY + 1};
    if (Intersects(lines, area)) {
        FillRect(dc, lines, kGridColour);
    }
    // Below zoom 1 several file pixels share a screen pixel: averaged, not dropped.
    ::SetStretchBltMode(dc, m_zoom < kZoomUnit ? HALFTONE : COLORONCOLOR);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    const int stride = DibStride(m_cellWidth);
    std::vector<std::uint8_t> cell(static_cast<size_t>(stride) * m_cellHeight);
    for (int code = 0; code < 256; ++code) {
        RECT rect = {left + (code % 16) * pitchX + 1, top + (code / 16) * pitchY + 1, 0, 0};
        rect.right = rect.left + Scaled(m_cellWidth);
        rect.bottom = rect.top + Scaled(m_cellHeight);
        // Cells outside the area to be repainted are skipped, which saves rendering them while
        // only a strip is uncovered.
        if (!Intersects(rect, area)) {
            continue;
        }
        const bmf_glyph* glyph = bmf_find(&m_font, code);
        if (glyph == nullptr) {
            FillRect(dc, rect, kMissingColour);
            continue;
        }
        // The buffer is shared by all cells and glyphs are blended by maximum, so without clearing
        // it the previous glyph would show through.
        std::fill(cell.begin(), cell.end(), 0);
        bmf_draw_glyph(glyph, cell.data(), m_cellWidth, m_cellHeight, static_cast<size_t>(stride), 0,
                       m_font.baseline, 255, BMF_BLEND_MAX);
        ::StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, m_cellWidth,
                        m_cellHeight, cell.data(), CoverageInfo(m_cellWidth, m_cellHeight), DIB_RGB_COLORS, SRCCOPY);
    }

    if (m_sampleWidth > 0 && m_sampleHeight > 0) {
        // Layout drew the sample once in file pixels; here it is only stretched to the zoom and
        // moved by the scroll offset.
        POINT sample = SampleOrigin();
        ::StretchDIBits(dc, sample.x - m_scrollX, sample.y - m_scrollY, Scaled(m_sampleWidth),
                        Scaled(m_sampleHeight), 0, 0, m_sampleWidth, m_sampleHeight, m_samplePixels.data(),
                        CoverageInfo(m_sampleWidth, m_sampleHeight), DIB_RGB_COLORS, SRCCOPY);
    }
}
