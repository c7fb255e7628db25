/*
 * Ties window handles to their objects, sends notifications back to the controls they came from,
 * and centres windows. The binding is a window property under one fixed name, set when an object
 * takes over a window and looked up by its window procedure. ReflectNotification works in two
 * steps: it finds the control's handle according to the message, then sends the message on with a
 * shifted number. CenterWindow picks a reference window, brings the rectangles into one coordinate
 * system and clamps the result.
 */
#include "atl_window.h"

namespace {

const char kObjectProperty[] = "Quillor.WindowObject";

}  // namespace

namespace quillor_platform {

bool BindWindowObject(HWND hWnd, void* object) {
    return ::SetPropA(hWnd, kObjectProperty, static_cast<HANDLE>(object)) != FALSE;
}

void* FindWindowObject(HWND hWnd) {
    return static_cast<void*>(::GetPropA(hWnd, kObjectProperty));
}

void UnbindWindowObject(HWND hWnd) {
    ::RemovePropA(hWnd, kObjectProperty);
}

LRESULT ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    HWND hWndChild = nullptr;
    switch (uMsg) {
    case WM_COMMAND:
        // A menu or accelerator command has a null lParam and so ends as not handled below.
        hWndChild = reinterpret_cast<HWND>(lParam);
        break;
    case WM_NOTIFY:
        hWndChild = reinterpret_cast<LPNMHDR>(lParam)->hwndFrom;
        break;
    case WM_PARENTNOTIFY:
        switch (LOWORD(wParam)) {
        case WM_CREATE:
        case WM_DESTROY:
            hWndChild = reinterpret_cast<HWND>(lParam);
            break;
        default:
            hWndChild = ::GetDlgItem(hWndParent, HIWORD(wParam));
            break;
        }
        break;
    case WM_DRAWITEM:
        // An id of zero marks a menu item, which has no control to send to.
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_MEASUREITEM:
        // MEASUREITEMSTRUCT carries no window handle, so the control is looked up by its id.
        if (wParam != 0)
            hWndChild = ::GetDlgItem(hWndParent, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID);
        break;
    case WM_COMPAREITEM:
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_DELETEITEM:
        if (wParam != 0)
            hWndChild = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
        break;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        hWndChild = reinterpret_cast<HWND>(lParam);
        break;
    default:
        break;
    }
    if (hWndChild == nullptr) {
        bHandled = FALSE;
        return 1;
    }
    // OCM__BASE is 0x400 + 0x1c00 = 0x2000, so WM_COMMAND (0x111) reaches the control as 0x2111.
    // bHandled stays as the caller set it, which must be TRUE for the message to count as handled.
    return ::SendMessageA(hWndChild, OCM__BASE + uMsg, wParam, lParam);
}

}  // namespace quillor_platform

BOOL CWindow::CenterWindow(HWND hWndCenter) {
    const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    const bool child = (style & WS_CHILD) != 0;
    if (hWndCenter == nullptr)
        hWndCenter = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    if (hWndCenter != nullptr) {
        // A hidden or minimised window is dropped as the reference, even one the caller named.
        const LONG centerStyle = ::GetWindowLongA(hWndCenter, GWL_STYLE);
        if (!(centerStyle & WS_VISIBLE) || (centerStyle & WS_MINIMIZE))
            hWndCenter = nullptr;
    }

    RECT rcDlg;
    ::GetWindowRect(m_hWnd, &rcDlg);
    RECT rcArea;
    RECT rcCenter;
    if (!child) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        HMONITOR hMonitor = ::MonitorFromWindow(hWndCenter != nullptr ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
        if (!::GetMonitorInfoA(hMonitor, &monitor))
            return FALSE;
        rcArea = monitor.rcWork;
        if (hWndCenter != nullptr)
            ::GetWindowRect(hWndCenter, &rcCenter);
        else
            rcCenter = rcArea;
    } else {
        // SetWindowPos places a child in its parent's client coordinates, so all three rectangles
        // are brought into them.
        HWND hWndParent = ::GetParent(m_hWnd);
        ::GetClientRect(hWndParent, &rcArea);
        if (hWndCenter != nullptr) {
            ::GetClientRect(hWndCenter, &rcCenter);
            ::MapWindowPoints(hWndCenter, hWndParent, reinterpret_cast<POINT*>(&rcCenter), 2);
        } else {
            rcCenter = rcArea;
        }
        ::MapWindowPoints(nullptr, hWndParent, reinterpret_cast<POINT*>(&rcDlg), 2);
    }

    const int width = rcDlg.right - rcDlg.left;
    const int height = rcDlg.bottom - rcDlg.top;
    int x = (rcCenter.left + rcCenter.right) / 2 - width / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - height / 2;
    // The left and top checks come last, so a window too big for the area keeps its top left
    // corner in view. With an area and centre of 0 to 1000 and a width of 1200, x starts at -100,
    // becomes -200 here and ends at 0.
    if (x + width > rcArea.right)
        x = rcArea.right - width;
    if (x < rcArea.left)
        x = rcArea.left;
    if (y + height > rcArea.bottom)
        y = rcArea.bottom - height;
    if (y < rcArea.top)
        y = rcArea.top;
    // SWP_NOSIZE makes the call ignore the -1 sizes.
    return ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
