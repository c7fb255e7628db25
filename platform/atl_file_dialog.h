#pragma once

// The open and save choosers, in UTF-16 so that every name the file system
// holds can be chosen. The Explorer-style chooser always gets a hook, which
// does nothing, and may be resized.

#include <windows.h>
#include <commdlg.h>

class CFileDialog {
public:
    // Added to the caller's flags, whatever they are.
    static constexpr DWORD kAddedFlags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;

    OPENFILENAMEW m_ofn;
    BOOL m_bOpenFileDialog;
    wchar_t m_szFileName[MAX_PATH];

    // lpszFilter: NUL-separated description/pattern pairs ended by an empty
    // string; lpszFileName: the proposed name, cut to MAX_PATH - 1 characters.
    // The strings are the caller's and must outlive the chooser.
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                HWND hWndParent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the chooser returns a name (then in m_szFileName), IDCANCEL for a
    // cancel or an error. The owner given at construction takes precedence.
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow());

private:
    static UINT_PTR CALLBACK HookProc(HWND, UINT, WPARAM, LPARAM);
};
