// The yardstick for the launch benchmark: the least a program can do to show a
// modal dialog, from a template built in memory. Built twice: with an entry of
// its own (bare_dialog.exe) and as the Run of the guarded process entry
// (guarded_dialog.exe), which shows what the crash guard adds to a start.
#include <windows.h>

#ifdef BARE_DIALOG_GUARDED
#include "ui_entry.h"
#endif

namespace {

alignas(4) WORD Template[64];

INT_PTR CALLBACK BareDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

#ifdef BARE_DIALOG_GUARDED
int Run(HINSTANCE instance) {
#else
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#endif
    WORD* p = Template;
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    *p++ = LOWORD(style);
    *p++ = HIWORD(style);
    *p++ = 0;  // extended style
    *p++ = 0;
    *p++ = 0;    // no controls
    *p++ = 0;    // x
    *p++ = 0;    // y
    *p++ = 200;  // cx
    *p++ = 100;  // cy
    *p++ = 0;    // no menu
    *p++ = 0;    // dialog class
    for (const char* c = "Bare dialog"; *c != '\0'; ++c) {
        *p++ = static_cast<WORD>(*c);
    }
    *p++ = 0;
    DialogBoxIndirectParamA(instance, reinterpret_cast<DLGTEMPLATE*>(Template), nullptr, BareDialogProc, 0);
    return 0;
}
