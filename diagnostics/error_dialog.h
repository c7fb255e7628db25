// The error dialog that shows the crash report, built at run time in a
// process-wide template buffer (no resource, no heap): the presentation layer,
// above the report and the capture layers, calling nothing above itself.
#pragma once

#include <windows.h>

constexpr int ErrorDialogTemplateSize = 65536;

struct ErrorDialogParams {
    const char* Message;
    EXCEPTION_POINTERS* Pointers;
};

struct ErrorDialogTemplateState {
    alignas(4) BYTE Buffer[ErrorDialogTemplateSize];
    int WritePosition;  // bytes from the buffer's start
    WORD* ItemCount;
    bool HeaderWritten;
};

// The process's one template (built at the first showing).
ErrorDialogTemplateState& DialogTemplate();

// Writes the report (and its file), then shows it on the calling thread, which
// runs the dialog's modal loop. 0 (EXCEPTION_CONTINUE_SEARCH) when Debug was
// chosen; otherwise the process of CrashGuardState.ProcessHandle is terminated
// with exitCode. The policy of which thread calls it is the crash guard's.
LONG ShowErrorDialogHere(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode);

// Posted to the dialog when another thread failed meanwhile: it adds the line.
constexpr UINT ErrorDialogOtherFailure = WM_APP + 1;

// True once the error dialog has disabled the program's other windows (or found none).
bool OtherWindowsDisabled();

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Clears the buffer and writes the header; returns the template's start.
DLGTEMPLATE* BeginDialogTemplate();

void AddDialogItem(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className,
                   const char* text);

// Converts at most limit - 1 bytes of source, stores a terminator and returns the
// count of UTF-16 characters written, terminator included.
int CopyAnsiToWide(int limit, WCHAR* destination, const char* source);
