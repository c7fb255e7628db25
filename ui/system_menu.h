#pragma once

// The main window's own items in its system menu (the title bar's menu).

#include <windows.h>

// System command ids: below 0xF000, with the low four bits clear, as the
// system reserves those for itself.
constexpr UINT kPreviewCommand = 0x0010;
constexpr UINT kAboutCommand = 0x0020;
constexpr UINT kLivePreviewCommand = 0x0030;

// Appends a separator, "Preview last output" (greyed), "Preview current
// settings" and "About Quillor".
void AddSystemMenuItems(HWND window);

// Greys or enables "Preview last output".
void EnablePreviewItem(HWND window, bool enabled);

// The command of a WM_SYSCOMMAND's wParam, without the system's low four bits.
inline UINT SystemCommandOf(WPARAM wParam) {
    return static_cast<UINT>(wParam & 0xFFF0);
}
