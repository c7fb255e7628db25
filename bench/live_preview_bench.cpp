// "Preview current settings" following a height step, under Wine: DejaVu Sans
// at 12 and at 255 points, 72 dpi. One step is the spin control's notification
// to the real dialog (the face rendered in memory, encoded, parsed by the
// preview) and the preview window's repaint that follows, both synchronous.
// Goals: 100 ms a step at 12 points, 300 ms at 255. Exit code 0 when both
// medians are within them, 2 when not.
//
//   bash tools/wine-run.sh --state build/windows/wine-bench build/windows/bench/live_preview_bench.exe [steps]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main_dlg.h"
#include "resource.h"
#include "system_menu.h"

namespace {

const wchar_t kFont[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";
const char kSettingsKey[] = "Software\\Corvane\\Ironvale\\Quillor";

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Steps of one 64th of a point, down and up again from height, each timed.
std::vector<double> TimeSteps(CMainDlg& dialog, HWND window, int height, int steps) {
    HWND spin = ::GetDlgItem(window, IDC_HEIGHT_SPIN);
    std::vector<double> seconds;
    for (int i = 0; i < steps; ++i) {
        NMUPDOWN step = {};
        step.hdr.hwndFrom = spin;
        step.hdr.idFrom = IDC_HEIGHT_SPIN;
        step.hdr.code = UDN_DELTAPOS;
        step.iPos = dialog.m_Settings.Height;
        step.iDelta = dialog.m_Settings.Height < height ? 1 : -1;
        const double start = Now();
        ::SendMessageA(window, WM_NOTIFY, IDC_HEIGHT_SPIN, reinterpret_cast<LPARAM>(&step));
        ::UpdateWindow(dialog.m_LivePreview.m_hWnd);
        seconds.push_back(Now() - start);
        Pump();
        if (dialog.m_Settings.Height == step.iPos) {
            std::fprintf(stderr, "the height step was not taken\n");
            std::exit(1);
        }
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::LoadLibraryA("RICHED20.DLL");
    _Module.Init(nullptr, ::GetModuleHandleA(nullptr));

    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot write the settings key\n");
        return 1;
    }
    ::RegSetValueExW(key, L"FontPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFont), sizeof kFont);
    ::RegCloseKey(key);

    CMainDlg dialog;
    CreateWndData create;
    _Module.AddCreateWndData(&create, static_cast<CMainDlg::Base*>(&dialog));
    HWND window = ::CreateDialogParamA(_Module.GetResourceInstance(), MAKEINTRESOURCEA(IDD_MAINDLG), nullptr,
                                       CMainDlg::Base::StartDialogProc, 0);
    _Module.RemoveCreateWndData(&create);
    if (window == nullptr) {
        std::fprintf(stderr, "the dialog did not open\n");
        return 1;
    }
    ::ShowWindow(window, SW_SHOW);
    ::SendMessageA(window, WM_SYSCOMMAND, kLivePreviewCommand, 0);
    Pump();
    if (dialog.m_LivePreview.m_hWnd == nullptr || !dialog.m_LivePreview.Problem().empty()) {
        std::fprintf(stderr, "the live preview did not open on DejaVu Sans\n");
        return 1;
    }

    struct Goal {
        int Height;
        double Seconds;
    } goals[] = {{768, 0.100}, {16320, 0.300}};
    bool met = true;
    for (const Goal& goal : goals) {
        dialog.m_Settings.Height = goal.Height;
        dialog.UpdateLivePreview();
        Pump();
        const std::vector<double> seconds = TimeSteps(dialog, window, goal.Height, steps);
        std::printf("height %5d (%.0f pt): steps (ms)", goal.Height, goal.Height / 64.0);
        for (double s : seconds) {
            std::printf(" %5.0f", s * 1000);
        }
        std::printf("   median %5.0f ms, goal %3.0f ms\n", Median(seconds) * 1000, goal.Seconds * 1000);
        met = met && Median(seconds) <= goal.Seconds;
    }
    ::DestroyWindow(window);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    return met ? 0 : 2;
}
