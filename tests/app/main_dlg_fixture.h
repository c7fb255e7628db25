// The main dialog made in-process from template 129, modeless, so that a test
// keeps its thread and reaches the object behind the window.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "file_names.h"
#include "main_dlg.h"
#include "resource.h"

namespace quillor_test {

const char kSettingsKey[] = "Software\\Corvane\\Ironvale\\Quillor";

// The process-wide set-up that Run does before the dialog.
class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, 0x7FF};
        ::InitCommonControlsEx(&controls);
        ::LoadLibraryA("RICHED20.DLL");
        _Module.Init(nullptr, ::GetModuleHandleA(nullptr));
    }
    void TearDown() override { _Module.Term(); }
};

// fontPath in UTF-8, stored as the program stores it.
inline void StoreSettings(const std::string& fontPath, DWORD faceIndex, DWORD height) {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring path = WideFromUtf8(fontPath);
    ::RegSetValueExW(key, L"FontPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExA(key, "FaceIndex", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&faceIndex), 4);
    ::RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), 4);
    ::RegCloseKey(key);
}

// Creates a dialog of class Dialog from its template the way DoModal would,
// but modeless; the caller keeps the object alive while the window lives.
template <class Dialog>
HWND CreateModeless(Dialog& dialog, CreateWndData& create, HWND owner = nullptr) {
    _Module.AddCreateWndData(&create, static_cast<typename Dialog::Base*>(&dialog));
    HWND window = ::CreateDialogParamA(_Module.GetResourceInstance(), MAKEINTRESOURCEA(Dialog::IDD), owner,
                                       Dialog::Base::StartDialogProc, 0);
    _Module.RemoveCreateWndData(&create);
    return window;
}

class MainDialogTest : public ::testing::Test {
protected:
    void Open(const std::string& fontPath, DWORD faceIndex = 0, DWORD height = 768) {
        StoreSettings(fontPath, faceIndex, height);
        m_dlg.reset(new CMainDlg);
        m_window = CreateModeless(*m_dlg, m_create);
        ASSERT_NE(m_window, nullptr);
        ASSERT_EQ(m_dlg->m_hWnd, m_window);
    }
    void TearDown() override {
        if (m_window != nullptr && ::IsWindow(m_window)) {
            ::DestroyWindow(m_window);
        }
        m_window = nullptr;
        m_dlg.reset();
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::string Text(int id) const {
        char text[2048] = {};
        ::GetDlgItemTextA(m_window, id, text, sizeof text);
        return text;
    }
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }
    // The text as the control keeps it, in UTF-8.
    std::string WideText(int id) const {
        wchar_t text[2048] = {};
        ::InternalGetWindowText(Item(id), text, 2048);
        return Utf8FromWide(text);
    }

    std::unique_ptr<CMainDlg> m_dlg;
    CreateWndData m_create;
    HWND m_window = nullptr;
};

}  // namespace quillor_test
