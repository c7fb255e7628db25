#include "app_run.h"

#include <commctrl.h>
#include <objbase.h>

#include "main_dlg.h"

int Run(HINSTANCE /*instance: the module's own handles name the same executable*/) {
    ::CoInitialize(nullptr);
    // Lets the system finish its per-thread window set-up before the first window.
    ::DefWindowProcA(nullptr, 0, 0, 0);
    INITCOMMONCONTROLSEX controls = {sizeof controls,
                                     ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES | ICC_COOL_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The log panel's window class; the library stays loaded until the process ends.
    ::LoadLibraryA("RICHED20.DLL");
    _Module.Init(nullptr, ::GetModuleHandleA(nullptr));
    {
        CMainDlg dialog;
        HWND owner = ::GetActiveWindow();
        dialog.DoModal(owner);
    }
    _Module.Term();
    ::CoUninitialize();
    return 0;
}
