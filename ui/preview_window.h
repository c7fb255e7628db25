#pragma once

// "Quillor preview - <file>": the glyphs of a BMF file on disk, drawn through
// the reader in a grid by code with a sample line under it, at a zoom of 1 to 8.
// Modeless and resizable; it reads the file again whenever it is opened and
// after every conversion that writes one.

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "atl_lite.h"

class PreviewWindow
    : public CWindowImpl<PreviewWindow, CWindow,
                         CWinTraits<WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN, 0>> {
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;
    static constexpr int kFirstZoom = 2;

    PreviewWindow();
    ~PreviewWindow() override;

    // Shows path, opening the window (owned by owner) or bringing it forward.
    void Open(HWND owner, const std::string& path);
    // A conversion has just written path: an open window now shows that file.
    void FileWritten(const std::string& path);

    BEGIN_MSG_MAP(PreviewWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

    int Zoom() const { return m_zoom; }
    // What the window says instead of the glyphs; empty when it shows them.
    const std::string& Problem() const { return m_problem; }
    // Where code's glyph cell is in the client area (its left edge at the pen
    // plus the file's smallest left offset, its top Ascent above the baseline);
    // false when the file has no glyph for code or nothing is shown.
    bool GlyphCellRect(int code, RECT& rect) const;

private:
    struct Glyph {
        bool Available = false;
        int Left = 0, Top = 0, Width = 0, Rows = 0;
    };

    LRESULT OnPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnPrintClient(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBackground(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnScroll(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    void Load();
    void SetZoom(int zoom);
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
    int m_zoom = kFirstZoom;
    int m_scrollX = 0;
    int m_scrollY = 0;
    HFONT m_labelFont = nullptr;
    int m_labelHeight = 0;
    int m_labelWidth = 0;

    // The file as read, and what the reader made of it.
    std::vector<std::uint8_t> m_bytes;
    Glyph m_glyphs[256];
    // Every cell is this big (file pixels): room for the widest and tallest glyph.
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    // Coverage images, 0 uncovered to 255 covered, rows padded to 4 bytes as a
    // DIB wants them: the grid's 16 x 16 cells, and the sample line.
    std::vector<std::uint8_t> m_gridPixels;
    int m_gridStride = 0;
    std::vector<std::uint8_t> m_samplePixels;
    int m_sampleWidth = 0;
    int m_sampleHeight = 0;
    int m_sampleStride = 0;
};
