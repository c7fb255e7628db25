#pragma once

// Wrappers of the system controls the window layer builds on; each names the
// system window class that its window objects derive from.

#include <windows.h>
#include <richedit.h>

template <class TBase>
class CEditT : public TBase {
public:
    CEditT(HWND hWnd = nullptr) : TBase(hWnd) {}
    CEditT& operator=(HWND hWnd) {
        this->m_hWnd = hWnd;
        return *this;
    }

    static LPCSTR GetWndClassName() { return "EDIT"; }

    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
        ::SendMessageA(this->m_hWnd, EM_SETSEL, nStartChar, nEndChar);
        if (!bNoScroll)
            ScrollCaret();
    }
    void ScrollCaret() { ::SendMessageA(this->m_hWnd, EM_SCROLLCARET, 0, 0); }
};

typedef CEditT<CWindow> CEdit;

template <class TBase>
class CRichEditCtrlT : public TBase {
public:
    CRichEditCtrlT(HWND hWnd = nullptr) : TBase(hWnd) {}
    CRichEditCtrlT& operator=(HWND hWnd) {
        this->m_hWnd = hWnd;
        return *this;
    }

    // Version 2 of the control, ANSI: the class that RICHED20.DLL registers.
    static LPCSTR GetWndClassName() { return "RichEdit20A"; }

    int GetLineCount() const { return static_cast<int>(::SendMessageA(this->m_hWnd, EM_GETLINECOUNT, 0, 0)); }
    void SetSel(CHARRANGE& cr) { ::SendMessageA(this->m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(CHARRANGE& cr) const {
        ::SendMessageA(this->m_hWnd, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
};

typedef CRichEditCtrlT<CWindow> CRichEditCtrl;
