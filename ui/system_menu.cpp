/*
 * Adds the program's own items to a window's system menu, and later greys or enables the preview
 * item by its command id.
 */
#include "system_menu.h"

void AddSystemMenuItems(HWND window) {
    HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu == nullptr) {
        return;
    }
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING | MF_GRAYED, kPreviewCommand, "Preview last output");
    ::AppendMenuA(menu, MF_STRING, kLivePreviewCommand, "Preview current settings");
    ::AppendMenuA(menu, MF_STRING, kAboutCommand, "About Quillor");
}

void EnablePreviewItem(HWND window, bool enabled) {
    // FALSE returns the window's own menu copy, appended items included; TRUE would reset it and
    // drop them.
    HMENU menu = ::GetSystemMenu(window, FALSE);
    if (menu != nullptr) {
        ::EnableMenuItem(menu, kPreviewCommand, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}
