#pragma once

// The program's one window: font file, face and height in, "Go" converts, the
// log panel says what happened.

#include <memory>

#include <windows.h>
#include <commctrl.h>

#include "atl_lite.h"
#include "font_face.h"
#include "kiv_editbox.h"
#include "preview_window.h"
#include "resource.h"
#include "rich_edit_wrapper.h"
#include "settings_store.h"

class CMainDlg : public CDialogImpl<CMainDlg, CWindow>,
                 public CWinDataExchange<CMainDlg>,
                 private IKivEditboxParent {
public:
    enum { IDD = IDD_MAINDLG };

    CMainDlg();
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    BEGIN_MSG_MAP(CMainDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        COMMAND_ID_HANDLER(IDC_EDIT_FONT, OnEditClicked)
        COMMAND_ID_HANDLER(IDC_GO, OnGoClicked)
        NOTIFY_HANDLER(IDC_FACE_INDEX_SPIN, UDN_DELTAPOS, OnFaceIndexDeltaPos)
        NOTIFY_HANDLER(IDC_HEIGHT_SPIN, UDN_DELTAPOS, OnHeightDeltaPos)
        MESSAGE_HANDLER(WM_DROPFILES, OnDropFiles)
        MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // No smaller than a client area of 340 by 150 dialog units: the rows, Go
    // and a few lines of the log.
    LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEditClicked(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnGoClicked(WORD wNotifyCode, WORD wID, HWND hWndCtl, BOOL& bHandled);
    LRESULT OnFaceIndexDeltaPos(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnHeightDeltaPos(int idCtrl, LPNMHDR pnmh, BOOL& bHandled);
    LRESULT OnDropFiles(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    // The system menu's own items; every other command goes on to the system.
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // Shows the path, the face's names and the ranges and values of both fields
    // as m_Font and m_Settings now stand.
    void UpdateFontInfo();

    // Thin members over the conversion core, with this dialog's settings; what
    // the core says goes to the log panel one message a line.
    void LoadFont();
    void FreeFont();
    void ConvertFont(const char* outputPath);

    // A font file the user picked (chooser or drop): a new file starts at face 0.
    void TakeFontFile(const std::string& path);

    HWND m_GoButton = nullptr;
    HWND m_EditButton = nullptr;
    std::unique_ptr<KivEditbox> m_FaceIndexEdit;
    HWND m_FaceIndexSpin = nullptr;
    std::unique_ptr<KivEditbox> m_HeightEdit;
    HWND m_HeightSpin = nullptr;
    HWND m_HeightLabel = nullptr;
    ConversionSettings m_Settings;
    RichEditWrapper m_Log;
    FontState m_Font;
    // The window icons are this dialog's own copies; the window only shows them.
    HICON m_BigIcon = nullptr;
    HICON m_SmallIcon = nullptr;
    // The file the last successful conversion wrote, and its preview.
    std::string m_LastWrittenFile;
    PreviewWindow m_Preview;
    // "Preview current settings": the open face at the current height, rendered
    // in memory and drawn again after every change while the window is open.
    PreviewWindow m_LivePreview;
    void UpdateLivePreview(bool open = false);
    // What the load in the constructor said, for the log panel once it exists.
    std::string m_StartupLog;

private:
    void OnValueChanged(int id, const std::string& text) override;
    void WriteHeightLabel();
    // Only once the window, which shows them, is gone (or before a new pair).
    void ReleaseIcons();
};
