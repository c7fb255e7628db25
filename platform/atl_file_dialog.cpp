/*
 * Wraps the system's open and save choosers: the constructor fills one OPENFILENAMEA that points
 * into the object's own name buffer, and DoModal passes it to the chooser, which writes the chosen
 * name back there.
 */
#include "atl_file_dialog.h"

#include <cstring>

#include "atl_module.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, HWND hWndParent)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileName() {
    if (lpszFileName != nullptr) {
        std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
        m_szFileName[sizeof m_szFileName - 1] = '\0';
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = hWndParent;
    m_ofn.hInstance = _Module.GetResourceInstance();
    // The filter and default extension are kept as bare pointers, so the caller's strings must
    // outlive DoModal.
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.nFilterIndex = 0;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.Flags = dwFlags | kAddedFlags;
    m_ofn.lpfnHook = HookProc;
}

INT_PTR CFileDialog::DoModal(HWND hWndParent) {
    // A fallback owner stays stored and serves later calls too.
    if (m_ofn.hwndOwner == nullptr)
        m_ofn.hwndOwner = hWndParent;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

// Zero: the chooser does its own processing of every message.
UINT_PTR CALLBACK CFileDialog::HookProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
