// A small program that links the diagnostics layer's process entry with a Run of
// its own: one modal dialog that waits for the fault-injection driver.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include <runtime_check_installer.h>

#include "crash_target_messages.h"
#include "ui_entry.h"

namespace {

alignas(4) WORD DialogTemplate[64];

void Print(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

LONG WINAPI ProbeFilter(EXCEPTION_POINTERS*) {
    Print("probe filter reached\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

// Read at run time, so the compiler cannot see that the write goes to address 0.
int* volatile BadPointer = nullptr;

__attribute__((noinline)) void WriteThroughNull() {
    *BadPointer = 1;
}

void ChangeFilter() {
    void* first = reinterpret_cast<void*>(SetUnhandledExceptionFilter(ProbeFilter));
    void* second = reinterpret_cast<void*>(SetUnhandledExceptionFilter(nullptr));
    char text[80];
    snprintf(text, sizeof text, "filter change returned %08X %08X\n",
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(first)),
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(second)));
    Print(text);
}

void OpenFileDialog(HWND owner) {
    char fileName[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "All files (*.*)\0*.*\0";
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof fileName;
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
    GetOpenFileNameA(&ofn);
    Print("file dialog closed\n");
}

INT_PTR CALLBACK CrashTargetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case CrashTargetWriteNull:
        WriteThroughNull();
        return TRUE;
    case CrashTargetChangeFilter:
        ChangeFilter();
        return TRUE;
    case CrashTargetRuntimeCheck:
        if (_RTC_error_fn report = _RTC_GetErrorFunc()) {
            report(1, nullptr, 0, nullptr, "Run-Time Check Failure #%d - stand-in check", 3);
        }
        return TRUE;
    case CrashTargetOpenFileDialog:
        OpenFileDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

__attribute__((noinline)) INT_PTR RunCrashTargetDialog(HINSTANCE instance) {
    WORD* p = DialogTemplate;
    DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER;
    *p++ = LOWORD(style);
    *p++ = HIWORD(style);
    *p++ = 0;  // extended style
    *p++ = 0;
    *p++ = 0;    // no controls
    *p++ = 0;    // x
    *p++ = 0;    // y
    *p++ = 160;  // cx
    *p++ = 60;   // cy
    *p++ = 0;    // no menu
    *p++ = 0;    // dialog class
    for (const char* c = CrashTargetCaption; *c != '\0'; ++c) {
        *p++ = static_cast<WORD>(*c);
    }
    *p++ = 0;
    return DialogBoxIndirectParamA(instance, reinterpret_cast<DLGTEMPLATE*>(DialogTemplate), nullptr,
                                   CrashTargetDialogProc, 0);
}

}  // namespace

int Run(HINSTANCE instance) {
    RunCrashTargetDialog(instance);
    return 0;
}
