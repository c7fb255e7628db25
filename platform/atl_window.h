#pragma once

// The window wrapper and the message-map dispatch of the window layer, under
// the names the window classes of this program use.

#include <windows.h>

// Reflected notifications arrive at the control as this base plus the message.
#ifndef OCM__BASE
#define OCM__BASE (WM_USER + 0x1c00)
#endif

// A borrowed window handle with thin forwarding helpers; copying it copies the
// handle, never the window.
class CWindow {
public:
    HWND m_hWnd;

    CWindow(HWND hWnd = nullptr) noexcept : m_hWnd(hWnd) {}
    CWindow& operator=(HWND hWnd) noexcept {
        m_hWnd = hWnd;
        return *this;
    }
    operator HWND() const noexcept { return m_hWnd; }

    static LPCSTR GetWndClassName() { return nullptr; }

    void Attach(HWND hWnd) noexcept { m_hWnd = hWnd; }
    HWND Detach() noexcept {
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        return hWnd;
    }

    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }

    BOOL SetWindowText(LPCSTR lpszString) { return ::SetWindowTextA(m_hWnd, lpszString); }
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
        return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
    }
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    BOOL SetDlgItemText(int nID, LPCSTR lpszString) { return ::SetDlgItemTextA(m_hWnd, nID, lpszString); }

    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }

    BOOL GetClientRect(LPRECT lpRect) const { return ::GetClientRect(m_hWnd, lpRect); }
    BOOL GetWindowRect(LPRECT lpRect) const { return ::GetWindowRect(m_hWnd, lpRect); }
    BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
        return ::SetWindowPos(m_hWnd, hWndInsertAfter, x, y, cx, cy, nFlags);
    }
    BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
        return ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }

    void SetFont(HFONT hFont, BOOL bRedraw = TRUE) {
        ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
    }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon = TRUE) {
        return reinterpret_cast<HICON>(
            ::SendMessageA(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
    }

    // Over hWndCenter, else the parent (child) or owner (top level) when that is
    // visible and not minimised, else the work area of the nearest monitor; the
    // result is kept inside the work area (top level) or the parent's client area.
    BOOL CenterWindow(HWND hWndCenter = nullptr);
};

// What a window object's dispatch looks like; the message map fills it in.
class CMessageMap {
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID = 0) = 0;

protected:
    ~CMessageMap() = default;
};

namespace quillor_platform {

// The object of a window is kept in a window property of its own, so each
// window finds exactly its own object.
bool BindWindowObject(HWND hWnd, void* object);
void* FindWindowObject(HWND hWnd);
void UnbindWindowObject(HWND hWnd);

// Sends a notification back to the control it came from as OCM__BASE + message;
// bHandled becomes FALSE when the message names no control.
LRESULT ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

}  // namespace quillor_platform

// Message-map macros. Each entry that matches calls its handler with bHandled
// TRUE; a handler that clears it lets the search go on (and finally on to the
// default procedure).
#define BEGIN_MSG_MAP(theClass)                                                                             \
public:                                                                                                     \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,         \
                              DWORD dwMsgMapID = 0) override {                                              \
        BOOL bHandled = TRUE;                                                                               \
        (void)hWnd;                                                                                         \
        (void)uMsg;                                                                                         \
        (void)wParam;                                                                                       \
        (void)lParam;                                                                                       \
        (void)lResult;                                                                                      \
        (void)bHandled;                                                                                     \
        switch (dwMsgMapID) {                                                                               \
        case 0:

#define MESSAGE_HANDLER(msg, func)                                \
    if (uMsg == (msg)) {                                          \
        bHandled = TRUE;                                          \
        lResult = func(uMsg, wParam, lParam, bHandled);           \
        if (bHandled)                                             \
            return TRUE;                                          \
    }

#define COMMAND_ID_HANDLER(id, func)                                                                  \
    if (uMsg == WM_COMMAND && static_cast<WORD>(id) == LOWORD(wParam)) {                              \
        bHandled = TRUE;                                                                              \
        lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled);     \
        if (bHandled)                                                                                 \
            return TRUE;                                                                              \
    }

#define NOTIFY_HANDLER(id, cd, func)                                                                       \
    if (uMsg == WM_NOTIFY && static_cast<UINT_PTR>(id) == reinterpret_cast<LPNMHDR>(lParam)->idFrom &&    \
        static_cast<UINT>(cd) == reinterpret_cast<LPNMHDR>(lParam)->code) {                                \
        bHandled = TRUE;                                                                                   \
        lResult = func(static_cast<int>(wParam), reinterpret_cast<LPNMHDR>(lParam), bHandled);             \
        if (bHandled)                                                                                      \
            return TRUE;                                                                                   \
    }

#define REFLECT_NOTIFICATIONS()                                                                  \
    {                                                                                            \
        bHandled = TRUE;                                                                         \
        lResult = ::quillor_platform::ReflectNotification(hWnd, uMsg, wParam, lParam, bHandled); \
        if (bHandled)                                                                            \
            return TRUE;                                                                         \
    }

#define END_MSG_MAP() \
        break;        \
    default:          \
        break;        \
        }             \
        return FALSE; \
    }
