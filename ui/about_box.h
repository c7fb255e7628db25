#pragma once

// "About Quillor": the program's version, the FreeType it runs on, and the
// licences of both.

#include <string>

#include <windows.h>

#include "atl_lite.h"
#include "resource.h"

class CAboutDlg : public CDialogImpl<CAboutDlg, CWindow> {
public:
    enum { IDD = IDD_ABOUT };

    CAboutDlg() = default;

    BEGIN_MSG_MAP(CAboutDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        COMMAND_ID_HANDLER(IDOK, OnCloseCommand)
        COMMAND_ID_HANDLER(IDCANCEL, OnCloseCommand)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCloseCommand(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);

    // The box's three texts, as it shows them.
    static std::string VersionLine();
    static std::string FreeTypeLine();
    static std::string LicenceText();
};
