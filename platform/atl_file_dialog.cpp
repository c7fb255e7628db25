#include "atl_file_dialog.h"

#include <cwchar>

#include "atl_module.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, HWND hWndParent)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileName() {
    if (lpszFileName != nullptr) {
        std::wcsncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
        m_szFileName[MAX_PATH - 1] = L'\0';
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = hWndParent;
    m_ofn.hInstance = _Module.GetResourceInstance();
    m_ofn.lpstrFilter = lpszFilter;
    m_ofn.nFilterIndex = 0;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = lpszDefExt;
    m_ofn.Flags = dwFlags | kAddedFlags;
    m_ofn.lpfnHook = HookProc;
}

INT_PTR CFileDialog::DoModal(HWND hWndParent) {
    if (m_ofn.hwndOwner == nullptr)
        m_ofn.hwndOwner = hWndParent;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

// Zero: the chooser does its own processing of every message.
UINT_PTR CALLBACK CFileDialog::HookProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
