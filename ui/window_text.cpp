#include "window_text.h"

#include "file_names.h"

void SetControlTextUtf8(HWND control, const std::string& text) {
    if (control == nullptr) {
        return;
    }
    if (!::IsWindowUnicode(control)) {
        // Setting the class's own procedure again through the UTF-16 call makes
        // the window a Unicode one; nothing else about it changes.
        ::SetWindowLongPtrW(control, GWLP_WNDPROC, ::GetWindowLongPtrW(control, GWLP_WNDPROC));
    }
    ::SetWindowTextW(control, WideFromUtf8(text).c_str());
}

void SetCaptionUtf8(HWND window, const std::string& text) {
    if (window == nullptr) {
        return;
    }
    const std::wstring wide = WideFromUtf8(text);
    ::DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}
