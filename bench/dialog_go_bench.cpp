// "Go" in the real main dialog against the conversion core alone, for a long
// conversion that logs a lot: WenQuanYi Micro Hei face 1 at height 16320 and
// 200 dpi. The dialog's time runs from the moment "Go" disables "Edit" (the
// output chooser, answered in-process, is gone) until it enables it again; the
// core's is the same conversion of the open face with its messages kept in
// memory. "Go" runs several times in one dialog, so a log panel that grows
// slower with what it holds shows up as rising times. Exit code 0 when the
// dialog's median is within 1.5 times the core's plus 100 ms, 2 when not.
//
//   bash tools/wine-run.sh --state build/windows/wine-bench build/windows/bench/dialog_go_bench.exe [runs]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmf_export.h"
#include "chooser_answers.h"
#include "font_face.h"
#include "main_dlg.h"
#include "resource.h"

namespace {

const char kFont[] = "Z:\\usr\\share\\fonts\\truetype\\wqy\\wqy-microhei.ttc";
constexpr int kFace = 1;
constexpr int kHeight = 16320;
constexpr int kDpi = 200;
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

class KeptLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override {
        Text += text;
        Text += '\n';
        ++Count;
    }
    std::string Text;
    int Count = 0;
};

std::string g_outputPath;
HWND g_editButton = nullptr;
// "Go" disables "Edit" once the chooser is gone and enables it when it is done.
double g_goStarted = 0;
double g_goEnded = 0;

LRESULT CALLBACK WatchEditButton(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_editButton && call->message == WM_ENABLE) {
        (call->wParam ? g_goEnded : g_goStarted) = Now();
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void StoreSettings(const std::string& outputPath) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot write the settings key\n");
        std::exit(1);
    }
    const DWORD face = kFace, height = kHeight, dpi = kDpi;
    ::RegSetValueExA(key, "FontPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kFont), sizeof kFont);
    ::RegSetValueExA(key, "LastOutputFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(outputPath.c_str()),
                     static_cast<DWORD>(outputPath.size() + 1));
    ::RegSetValueExA(key, "FaceIndex", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&face), 4);
    ::RegSetValueExA(key, "Height", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&height), 4);
    ::RegSetValueExA(key, "DPI", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), 4);
    ::RegCloseKey(key);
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

void Print(const char* what, const std::vector<double>& seconds) {
    std::printf("%-28s", what);
    for (double s : seconds) {
        std::printf(" %7.0f", s * 1000);
    }
    std::printf("   median %6.0f ms\n", Median(seconds) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    g_outputPath = std::string(temp) + "quillor-dialog-bench.bmf";

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::LoadLibraryA("RICHED20.DLL");
    _Module.Init(nullptr, ::GetModuleHandleA(nullptr));

    // The core alone, as a console program would run it.
    std::vector<double> core;
    int messages = 0;
    FontState font;
    KeptLog loadLog;
    LoadFontFace(font, kFont, kFace, loadLog);
    for (int run = 0; run < runs; ++run) {
        KeptLog log;
        ::DeleteFileA(g_outputPath.c_str());
        const double start = Now();
        ConvertFontToBmf(font, kHeight, kDpi, g_outputPath.c_str(), log);
        core.push_back(Now() - start);
        messages = log.Count;
        if (log.Text.find("Done converting font.") == std::string::npos) {
            std::fprintf(stderr, "the core did not convert:\n%s", log.Text.c_str());
            return 1;
        }
    }

    // The real dialog from template 129, shown, "Go" pressed again and again.
    StoreSettings(g_outputPath);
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
    Pump();
    g_editButton = ::GetDlgItem(window, IDC_EDIT_FONT);
    HHOOK editHook = ::SetWindowsHookExA(WH_CALLWNDPROC, WatchEditButton, nullptr, ::GetCurrentThreadId());
    std::vector<double> dialogRuns;
    for (int run = 0; run < runs; ++run) {
        g_goStarted = g_goEnded = 0;
        // No overwrite question: the file is new each time, as for the core.
        ::DeleteFileA(g_outputPath.c_str());
        quillor_test::ChooserAnswers answers({g_outputPath});
        ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_GO, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, IDC_GO)));
        if (answers.Shown() != 1 || g_goStarted == 0 || g_goEnded < g_goStarted) {
            std::fprintf(stderr, "the output chooser did not come up, or \"Go\" did not convert\n");
            return 1;
        }
        dialogRuns.push_back(g_goEnded - g_goStarted);
        Pump();
    }
    ::UnhookWindowsHookEx(editHook);
    const int lines = static_cast<int>(::SendDlgItemMessageA(window, IDC_LOG, EM_GETLINECOUNT, 0, 0));
    ::DestroyWindow(window);
    ::DeleteFileA(g_outputPath.c_str());
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);

    std::printf("WenQuanYi Micro Hei face %d, height %d, %d dpi: %d messages per conversion\n", kFace, kHeight, kDpi,
                messages);
    std::printf("runs (ms):\n");
    Print("  core alone", core);
    Print("  Go in the dialog", dialogRuns);
    const double goal = 1.5 * Median(core) + 0.100;
    std::printf("goal: at most 1.5 x core + 100 ms = %.0f ms; the dialog's median is %.2f x the core; "
                "log panel at the end: %d lines\n",
                goal * 1000, Median(dialogRuns) / Median(core), lines);
    return Median(dialogRuns) <= goal ? 0 : 2;
}
