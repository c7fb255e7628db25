#pragma once

// Window objects bound to real windows: windows created from a class of their
// own (derived from a system class), existing controls subclassed, and dialogs
// run modally. Each window finds its object through a window property, so two
// windows of one class never share state.

#include <cstdio>

#include <windows.h>

#include "atl_module.h"
#include "atl_window.h"
#include "message_guard.h"

template <DWORD t_dwStyle = 0, DWORD t_dwExStyle = 0>
class CWinTraits {
public:
    static DWORD GetWndStyle(DWORD dwStyle) { return dwStyle == 0 ? t_dwStyle : dwStyle; }
    static DWORD GetWndExStyle(DWORD dwExStyle) { return dwExStyle == 0 ? t_dwExStyle : dwExStyle; }
};

typedef CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0> CControlWinTraits;

// The part of a window object that does not depend on the concrete class.
template <class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImplBaseT : public TBase, public CMessageMap {
public:
    WNDPROC m_pfnSuperWindowProc = ::DefWindowProcA;

    CWindowImplBaseT() = default;
    CWindowImplBaseT(const CWindowImplBaseT&) = delete;
    CWindowImplBaseT& operator=(const CWindowImplBaseT&) = delete;

    // An object that dies before its window lets go of it first, so the window
    // never calls into freed memory.
    virtual ~CWindowImplBaseT() { UnsubclassWindow(); }

    virtual WNDPROC GetWindowProc() { return WindowProc; }
    virtual void OnFinalMessage(HWND) {}

    LRESULT DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
        return ::CallWindowProcA(m_pfnSuperWindowProc, this->m_hWnd, uMsg, wParam, lParam);
    }
    // The message being dispatched, passed on unchanged.
    LRESULT DefWindowProc() {
        return m_pCurrentMsg ? DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam)
                             : 0;
    }

    // Installs this object's procedure in front of the control's own. Fails,
    // leaving the object without a window, when the object already has one, the
    // window already has an object, or the procedure cannot be installed.
    BOOL SubclassWindow(HWND hWnd) {
        if (this->m_hWnd != nullptr || !::IsWindow(hWnd) || quillor_platform::FindWindowObject(hWnd) != nullptr)
            return FALSE;
        if (!quillor_platform::BindWindowObject(hWnd, static_cast<CWindowImplBaseT*>(this)))
            return FALSE;
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetWindowProc())));
        if (previous == nullptr) {
            quillor_platform::UnbindWindowObject(hWnd);
            return FALSE;
        }
        m_pfnSuperWindowProc = previous;
        this->m_hWnd = hWnd;
        return TRUE;
    }

    // Puts the previous procedure back (if this object's is still installed) and
    // returns the window.
    HWND UnsubclassWindow() {
        HWND hWnd = this->m_hWnd;
        if (hWnd == nullptr)
            return nullptr;
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC)) == GetWindowProc())
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
        if (quillor_platform::FindWindowObject(hWnd) == static_cast<CWindowImplBaseT*>(this))
            quillor_platform::UnbindWindowObject(hWnd);
        m_pfnSuperWindowProc = ::DefWindowProcA;
        this->m_hWnd = nullptr;
        return hWnd;
    }

    // The procedure of every window of a class registered here: its first
    // message binds the object being created.
    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* pThis = static_cast<CWindowImplBaseT*>(_Module.ExtractCreateWndData());
        if (pThis == nullptr || !quillor_platform::BindWindowObject(hWnd, pThis))
            return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
        pThis->m_hWnd = hWnd;
        WNDPROC proc = pThis->GetWindowProc();
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        return proc(hWnd, uMsg, wParam, lParam);
    }

    // Every message of the program's own windows runs inside the crash guard's reach.
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        return quillor_platform::DispatchGuarded<LRESULT, DispatchToObject>(hWnd, uMsg, wParam, lParam);
    }

    static LRESULT DispatchToObject(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* pThis = static_cast<CWindowImplBaseT*>(quillor_platform::FindWindowObject(hWnd));
        if (pThis == nullptr)
            return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
        MSG msg = {hWnd, uMsg, wParam, lParam, 0, {0, 0}};
        const MSG* pOldMsg = pThis->m_pCurrentMsg;
        pThis->m_pCurrentMsg = &msg;
        LRESULT lRes = 0;
        BOOL handled = pThis->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lRes, 0);
        pThis->m_pCurrentMsg = pOldMsg;
        if (!handled)
            lRes = pThis->DefWindowProc(uMsg, wParam, lParam);
        if (uMsg == WM_NCDESTROY) {
            // The last message: the control gets its own procedure back and the
            // object its freedom.
            pThis->UnsubclassWindow();
            pThis->OnFinalMessage(hWnd);
        }
        return lRes;
    }

protected:
    // A window class of this program's own, derived from the system class
    // baseClass (or a plain one): the system class's attributes under a new
    // name, with StartWindowProc in front of the system class's procedure.
    static ATOM RegisterSuperclass(LPCSTR baseClass, LPCSTR ownName, WNDPROC& baseProc) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        if (baseClass != nullptr) {
            if (!::GetClassInfoExA(nullptr, baseClass, &wc))
                return 0;
            baseProc = wc.lpfnWndProc;
        } else {
            wc.style = CS_DBLCLKS;
            wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            baseProc = ::DefWindowProcA;
        }
        wc.cbSize = sizeof wc;
        wc.style &= ~CS_GLOBALCLASS;
        wc.lpfnWndProc = StartWindowProc;
        wc.hInstance = _Module.GetModuleInstance();
        wc.lpszClassName = ownName;
        ATOM atom = ::RegisterClassExA(&wc);
        if (atom == 0 && ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            atom = static_cast<ATOM>(::GetClassInfoExA(wc.hInstance, ownName, &wc));
        return atom;
    }

    CreateWndData m_createData;

private:
    const MSG* m_pCurrentMsg = nullptr;
};

template <class T, class TBase = CWindow, class TWinTraits = CControlWinTraits>
class CWindowImpl : public CWindowImplBaseT<TBase, TWinTraits> {
public:
    typedef CWindowImplBaseT<TBase, TWinTraits> Base;

    // Creates the window from this class's own window class, registered on first
    // use; style and exStyle 0 take the traits' defaults.
    HWND Create(HWND hWndParent, const RECT& rect, LPCSTR szWindowName = nullptr, DWORD dwStyle = 0,
                DWORD dwExStyle = 0, UINT nID = 0, LPVOID lpCreateParam = nullptr) {
        if (this->m_hWnd != nullptr)
            return nullptr;
        WNDPROC& baseProc = ClassBaseProc();
        ATOM atom = ClassAtom(baseProc);
        if (atom == 0)
            return nullptr;
        this->m_pfnSuperWindowProc = baseProc;
        dwStyle = TWinTraits::GetWndStyle(dwStyle);
        dwExStyle = TWinTraits::GetWndExStyle(dwExStyle);
        _Module.AddCreateWndData(&this->m_createData, static_cast<Base*>(this));
        HWND hWnd = ::CreateWindowExA(dwExStyle, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom)),
                                      szWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                                      rect.bottom - rect.top, hWndParent,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                                      _Module.GetModuleInstance(), lpCreateParam);
        _Module.RemoveCreateWndData(&this->m_createData);
        if (hWnd == nullptr)
            this->UnsubclassWindow();
        return hWnd;
    }

private:
    static WNDPROC& ClassBaseProc() {
        static WNDPROC baseProc = ::DefWindowProcA;
        return baseProc;
    }
    static ATOM ClassAtom(WNDPROC& baseProc) {
        static ATOM atom = 0;
        if (atom == 0) {
            // Named after an address unique to T, as the class is T's own.
            char name[64];
            std::snprintf(name, sizeof name, "Quillor:%p", static_cast<void*>(&atom));
            atom = Base::RegisterSuperclass(TBase::GetWndClassName(), name, baseProc);
        }
        return atom;
    }
};

// The part of a dialog object that does not depend on the concrete class.
template <class TBase = CWindow>
class CDialogImplBaseT : public TBase, public CMessageMap {
public:
    CDialogImplBaseT() = default;
    CDialogImplBaseT(const CDialogImplBaseT&) = delete;
    CDialogImplBaseT& operator=(const CDialogImplBaseT&) = delete;
    virtual ~CDialogImplBaseT() {
        if (this->m_hWnd != nullptr && quillor_platform::FindWindowObject(this->m_hWnd) == this)
            quillor_platform::UnbindWindowObject(this->m_hWnd);
    }

    virtual DLGPROC GetDialogProc() { return DialogProc; }
    virtual void OnFinalMessage(HWND) {}

    // The dialog procedure the dialog manager first calls: binds the object
    // registered by the creator, then hands over to GetDialogProc for good.
    static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* pThis = static_cast<CDialogImplBaseT*>(_Module.ExtractCreateWndData());
        if (pThis == nullptr || !quillor_platform::BindWindowObject(hWnd, pThis))
            return FALSE;
        pThis->m_hWnd = hWnd;
        DLGPROC proc = pThis->GetDialogProc();
        ::SetWindowLongPtrA(hWnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
        return proc(hWnd, uMsg, wParam, lParam);
    }

    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        return quillor_platform::DispatchGuarded<INT_PTR, DispatchToObject>(hWnd, uMsg, wParam, lParam);
    }

    static INT_PTR DispatchToObject(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* pThis = static_cast<CDialogImplBaseT*>(quillor_platform::FindWindowObject(hWnd));
        if (pThis == nullptr)
            return FALSE;
        LRESULT lRes = 0;
        BOOL handled = pThis->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lRes, 0);
        if (uMsg == WM_NCDESTROY) {
            quillor_platform::UnbindWindowObject(hWnd);
            pThis->m_hWnd = nullptr;
            pThis->OnFinalMessage(hWnd);
        }
        if (!handled)
            return FALSE;
        switch (uMsg) {
        // These messages' results are the dialog procedure's own return value.
        case WM_INITDIALOG:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return static_cast<INT_PTR>(lRes);
        default:
            if (uMsg != WM_NCDESTROY)
                ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lRes);
            return TRUE;
        }
    }

protected:
    CreateWndData m_createData;
};

template <class T, class TBase = CWindow>
class CDialogImpl : public CDialogImplBaseT<TBase> {
public:
    typedef CDialogImplBaseT<TBase> Base;

    // Runs dialog template T::IDD from the module's resources until EndDialog
    // (or the thread's quit message) ends the modal loop.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0) {
        if (this->m_hWnd != nullptr)
            return -1;
        _Module.AddCreateWndData(&this->m_createData, static_cast<Base*>(this));
        INT_PTR result = ::DialogBoxParamA(_Module.GetResourceInstance(), MAKEINTRESOURCEA(T::IDD), hWndParent,
                                           Base::StartDialogProc, dwInitParam);
        _Module.RemoveCreateWndData(&this->m_createData);
        return result;
    }

    BOOL EndDialog(int nRetCode) { return ::EndDialog(this->m_hWnd, nRetCode); }
};

// Dialog data exchange is not used; the base only keeps the class shape.
template <class T>
class CWinDataExchange {};
