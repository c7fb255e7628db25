#include "error_dialog.h"

#include <cstring>

#include "crash_guard_state.h"
#include "crash_report.h"
#include "crash_report_file.h"
#include "reporter_link.h"

namespace {
ErrorDialogTemplateState TheTemplate;
}  // namespace

ErrorDialogTemplateState& DialogTemplate() {
    return TheTemplate;
}

namespace {

constexpr int QuitId = IDCANCEL;   // 2; the dialog manager sends it for Escape too
constexpr int DebugId = IDIGNORE;  // 5
constexpr int ReportEditId = 7;

void WriteWord(WORD value) {
    ErrorDialogTemplateState& t = DialogTemplate();
    if (t.WritePosition + 2 > ErrorDialogTemplateSize) {
        return;
    }
    t.Buffer[t.WritePosition] = static_cast<BYTE>(value & 0xFF);
    t.Buffer[t.WritePosition + 1] = static_cast<BYTE>(value >> 8);
    t.WritePosition += 2;
}

void WriteDword(DWORD value) {
    WriteWord(static_cast<WORD>(value & 0xFFFF));
    WriteWord(static_cast<WORD>(value >> 16));
}

void WriteText(const char* text) {
    ErrorDialogTemplateState& t = DialogTemplate();
    int limit = (ErrorDialogTemplateSize - t.WritePosition) / 2;
    if (limit <= 0) {
        return;
    }
    WCHAR* destination = reinterpret_cast<WCHAR*>(t.Buffer + t.WritePosition);
    t.WritePosition += 2 * CopyAnsiToWide(limit, destination, text);
}

// Zero bytes up to the next multiple of 4 from the buffer's start.
void AlignToDword() {
    ErrorDialogTemplateState& t = DialogTemplate();
    while ((t.WritePosition & 3) != 0 && t.WritePosition < ErrorDialogTemplateSize) {
        t.Buffer[t.WritePosition++] = 0;
    }
}

}  // namespace

// Returns the characters written, terminator included, or 0 with the destination untouched when
// limit is not positive. With limit 4, "Quit" is cut to "Qui" and the result is 4. A null source
// counts as empty, since lstrlenA gives 0 for it.
int CopyAnsiToWide(int limit, WCHAR* destination, const char* source) {
    if (limit <= 0) {
        return 0;
    }
    int length = lstrlenA(source);
    if (length > limit - 1) {
        length = limit - 1;
    }
    // An empty source skips the call, which treats a length of 0 as an error. A failed conversion
    // also gives 0 and so an empty text.
    int converted = length == 0 ? 0 : MultiByteToWideChar(GetACP(), MB_PRECOMPOSED, source, length, destination, limit);
    if (converted > limit - 1) {
        converted = limit - 1;
    }
    destination[converted] = L'\0';
    return converted + 1;
}

DLGTEMPLATE* BeginDialogTemplate() {
    ErrorDialogTemplateState& t = DialogTemplate();
    memset(t.Buffer, 0, sizeof t.Buffer);
    t.WritePosition = 0;
    WriteDword(WS_VISIBLE | WS_CAPTION | DS_CENTER | DS_SETFONT | DS_SYSMODAL);
    WriteDword(0);  // extended style
    t.ItemCount = reinterpret_cast<WORD*>(t.Buffer + t.WritePosition);
    WriteWord(0);    // item count
    WriteWord(0);    // x
    WriteWord(0);    // y
    WriteWord(400);  // cx
    WriteWord(200);  // cy
    WriteWord(0);    // no menu
    WriteWord(0);    // the system's dialog class
    WriteText("Quillor : Error");
    WriteWord(8);  // font size
    WriteText("MS Sans Serif");
    AlignToDword();
    t.HeaderWritten = true;
    return reinterpret_cast<DLGTEMPLATE*>(t.Buffer);
}

void AddDialogItem(DWORD style, short x, short y, short cx, short cy, WORD id, const char* className,
                   const char* text) {
    ErrorDialogTemplateState& t = DialogTemplate();
    ++*t.ItemCount;
    WriteDword(style);
    WriteDword(0);  // extended style
    WriteWord(static_cast<WORD>(x));
    WriteWord(static_cast<WORD>(y));
    WriteWord(static_cast<WORD>(cx));
    WriteWord(static_cast<WORD>(cy));
    WriteWord(id);
    WriteText(className);
    WriteText(text);
    WriteWord(0);  // creation data size
    AlignToDword();
}

namespace {

constexpr int OtherWindowRoom = 64;
// Static because the helper thread still reads the list after DisableOtherWindows has returned.
HWND OtherWindows[OtherWindowRoom];
int OtherWindowCount;
LONG volatile OtherWindowsDone;

// Takes only windows of this process that are visible and still enabled, up to 64. It returns TRUE
// in every case, so the enumeration goes on past windows that are not taken.
BOOL CALLBACK CollectOtherWindow(HWND window, LPARAM dialog) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && window != reinterpret_cast<HWND>(dialog) && IsWindowVisible(window) &&
        IsWindowEnabled(window) && OtherWindowCount < OtherWindowRoom) {
        OtherWindows[OtherWindowCount++] = window;
    }
    return TRUE;
}

// On a thread of its own: disabling a window sends it messages, and a thread
// that owns windows may be the failing one, which answers only for a while.
DWORD WINAPI DisableOtherWindowsMain(void*) {
    for (int i = 0; i < OtherWindowCount; ++i) {
        EnableWindow(OtherWindows[i], FALSE);
    }
    InterlockedExchange(&OtherWindowsDone, 1);
    return 0;
}

// The program's other windows take no clicks while the failure is shown.
void DisableOtherWindows(HWND dialog) {
    OtherWindowCount = 0;
    // The list is complete before the helper starts and is only read there, so it needs no lock.
    EnumWindows(CollectOtherWindow, reinterpret_cast<LPARAM>(dialog));
    HANDLE helper = OtherWindowCount == 0
                        ? nullptr
                        : CreateThread(nullptr, 64 * 1024, DisableOtherWindowsMain, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (helper == nullptr) {
        InterlockedExchange(&OtherWindowsDone, 1);
    } else {
        // Closing the handle does not stop the thread. Nothing waits for it here, so a window that
        // does not answer cannot hold up the dialog.
        CloseHandle(helper);
    }
}

}  // namespace

// True once the attempt is over, which includes having no window to disable or no helper thread.
// It does not prove that the windows are disabled.
bool OtherWindowsDisabled() {
    return OtherWindowsDone != 0;
}

LONG ShowErrorDialogHere(EXCEPTION_POINTERS* pointers, const char* message, DWORD exitCode) {
    // Built once: a second showing (after Debug, or by the failing thread when
    // the guard's thread stopped) uses the same template, never doubled controls.
    if (!DialogTemplate().HeaderWritten) {
        BeginDialogTemplate();
        const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        AddDialogItem(buttonStyle, 5, 5, 50, 15, QuitId, "BUTTON", "&Quit");
        AddDialogItem(IsDebuggerAttached() ? buttonStyle : buttonStyle | WS_DISABLED, 170, 5, 50, 15, DebugId,
                      "BUTTON", "&Debug");
        AddDialogItem(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_WANTRETURN | ES_READONLY |
                          ES_MULTILINE,
                      5, 25, 390, 170, ReportEditId, "EDIT", "");
    }

    // A made-up record (run-time check, std::terminate, abort) has code 0.
    if (pointers->ExceptionRecord->ExceptionCode == 0) {
        CurrentReport().NoExceptionRecord = true;
    }
    // The report is whole, and on disk, before any window shows it.
    WriteCrashReport(pointers, message);
    WriteOtherFailures();
    SaveCrashReport();

    ErrorDialogParams params;
    params.Message = message;
    params.Pointers = pointers;
    INT_PTR choice = DialogBoxIndirectParamA(CrashGuardState.InstanceHandle,
                                             reinterpret_cast<DLGTEMPLATE*>(DialogTemplate().Buffer), nullptr,
                                             ErrorDialogProc, reinterpret_cast<LPARAM>(&params));
    if (choice == DebugId) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // As Windows itself ends a process on an unhandled exception: the code says it failed.
    TerminateProcess(CrashGuardState.ProcessHandle, exitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam: the parameters; the report is written before the dialog*/) {
    switch (message) {
    case WM_INITDIALOG: {
        // Failures of other threads since the report was saved.
        WriteOtherFailures();
        SaveCrashReport();
        SendDlgItemMessageA(dialog, ReportEditId, WM_SETFONT,
                            reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        SetDlgItemTextA(dialog, ReportEditId, CurrentReport().Text);
        MarkReportShown(dialog);
        DisableOtherWindows(dialog);
        return TRUE;
    }
    case ErrorDialogOtherFailure:
        WriteOtherFailures();
        SaveCrashReport();
        SetDlgItemTextA(dialog, ReportEditId, CurrentReport().Text);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == QuitId) {
            EndDialog(dialog, QuitId);
            return TRUE;
        }
        if (LOWORD(wParam) == DebugId) {
            EndDialog(dialog, DebugId);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
