#pragma once

// "Quillor preview - <file>": the glyphs of a BMF file on disk, drawn through
// the reader in a grid by code with a sample line under it, at a zoom of 1/16
// to 8. Modeless and resizable; it opens beside its owner where the screen has
// room, at the largest zoom at which the grid fits, and reads the file again
// whenever it is opened and after every conversion that writes one. Arrows,
// PgUp/PgDn and Home/End scroll it, + and - zoom, Esc closes it.

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "atl_lite.h"
#include "bmf_reader.h"

class PreviewWindow
    : public CWindowImpl<PreviewWindow, CWindow,
                         CWinTraits<WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN, 0>> {
public:
    // Zooms in sixteenths: 1 (1/16), 2, 4, 8 (1/2), then 16 (1) to 128 (8) by whole steps.
    static constexpr int kZoomUnit = 16;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8 * kZoomUnit;

    PreviewWindow();
    ~PreviewWindow() override;

    // Shows path, opening the window (owned by owner) or bringing it forward.
    void Open(HWND owner, const std::string& path);
    // A conversion has just written path: an open window now shows that file.
    void FileWritten(const std::string& path);
    // Shows a BMF image held in memory under the title "Quillor preview - <name>",
    // or, when problem is not empty, that text instead; opening the window as
    // Open does. ImageChanged shows a new one in a window that is open.
    void OpenImage(HWND owner, const std::string& name, std::vector<std::uint8_t> bytes, const std::string& problem);
    void ImageChanged(const std::string& name, std::vector<std::uint8_t> bytes, const std::string& problem);

    BEGIN_MSG_MAP(PreviewWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
    END_MSG_MAP()

    // The whole zoom factor (0 below 1), and the zoom in sixteenths.
    int Zoom() const { return m_zoom / kZoomUnit; }
    int ZoomSixteenths() const { return m_zoom; }
    // From one row of cells to the next: never less than a row label's height.
    int RowPitch() const;
    // What the window says instead of the glyphs; empty when it shows them.
    const std::string& Problem() const { return m_problem; }
    // Where code's cell is in the client area: the glyph is drawn with its pen
    // at the cell's left edge and its baseline CellBaseline() file pixels below
    // the cell's top. False when the file has no glyph for code or none is shown.
    bool GlyphCellRect(int code, RECT& rect) const;
    int CellBaseline() const { return m_font.baseline; }
    // The file as the reader parsed it (valid while Problem() is empty).
    const bmf_font& Font() const { return m_font; }

private:

    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPrintClient(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBackground(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnScroll(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    void Load();
    // Creates the window (placed, at the fitting zoom) or brings it forward.
    void Show(HWND owner);
    // Cell size and the sample line, from a parsed font.
    void Layout();
    void SetZoom(int zoom);
    // The largest zoom at which the whole grid fits the client area.
    int FittingZoom();
    // n file pixels at the current zoom (at least 1 for any n above 0).
    int Scaled(int n) const;
    int ColumnPitch() const;
    void UpdateScrollBars();
    void ScrollTo(int x, int y);
    void Paint(HDC dc, const RECT& area) const;
    void PaintGrid(HDC dc, const RECT& area) const;
    SIZE ContentSize() const;
    // Top left of the grid's first cell and of the sample line, in content pixels.
    POINT GridOrigin() const;
    POINT SampleOrigin() const;

    std::string m_path;
    std::string m_problem;
    // An image from memory instead of the file at m_path: its name and why not.
    bool m_fromMemory = false;
    std::string m_imageName;
    std::string m_imageProblem;
    int m_zoom = 2 * kZoomUnit;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_updatingScrollBars = false;
    HFONT m_labelFont = nullptr;
    int m_labelHeight = 0;
    int m_labelWidth = 0;
    int m_columnLabelWidth = 0;

    // The file as read, and the reader's font, which points into it.
    std::vector<std::uint8_t> m_bytes;
    bmf_font m_font;
    // Every cell is this big (file pixels): room for the widest glyph and a line.
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    // The sample line's coverage, rows padded to 4 bytes as a DIB wants them.
    std::vector<std::uint8_t> m_samplePixels;
    int m_sampleWidth = 0;
    int m_sampleHeight = 0;
    int m_sampleStride = 0;
};
