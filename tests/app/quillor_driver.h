// Drives a running Quillor.exe from another process as a person would: finds its
// windows, reads and types into its controls, works its file choosers, and sets
// up and reads its settings in the registry of the same (test) prefix. Every
// wait has a time limit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillor_test {

constexpr DWORD kWaitMs = 15000;

// The line a conversion ends with after "Done converting font.", for the BMF
// file bytes written at path: "Wrote PATH: N glyphs, B bytes; U codes unavailable."
inline std::string WrittenLine(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::size_t glyphs = bytes.size() > 4 ? bytes[4] : 0;
    return "Wrote " + path + ": " + std::to_string(glyphs) + " glyphs, " + std::to_string(bytes.size()) + " bytes; " +
           std::to_string(256 - glyphs) + " codes unavailable.";
}

// Polls condition every few milliseconds until it holds or timeoutMs has passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitMs);

// Quillor.exe started in the test prefix. A process still running when the
// object goes is killed, so a failed case leaves nothing behind.
class QuillorProcess {
public:
    QuillorProcess() = default;
    ~QuillorProcess();
    QuillorProcess(const QuillorProcess&) = delete;
    QuillorProcess& operator=(const QuillorProcess&) = delete;

    // Starts the program and waits for its main dialog ("Quillor") to be shown.
    bool Start(const std::string& exePath);
    HWND Dialog() const { return m_dialog; }
    HWND Item(int id) const { return ::GetDlgItem(m_dialog, id); }
    DWORD ProcessId() const { return m_info.dwProcessId; }

    // Waits until the dialog has handled everything sent before (a round trip
    // through its message loop).
    bool Sync() const;
    // Posts WM_CLOSE and waits for the process to end; false on time-out.
    bool CloseAndWait(DWORD& exitCode);
    bool WaitForExit(DWORD& exitCode, DWORD timeoutMs = kWaitMs);
    bool IsRunning() const;

    // A visible top-level window of this process other than the main dialog
    // (a file chooser, a message box); null when none came within the time.
    HWND WaitForOtherWindow(DWORD timeoutMs = kWaitMs) const;
    // A visible top-level window of this process, of any class, with exactly this caption.
    HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = kWaitMs) const;

private:
    PROCESS_INFORMATION m_info = {};
    HWND m_dialog = nullptr;
};

// Control texts (UTF-8) and states, read across the process boundary.
std::string GetText(HWND window);
bool IsVisible(HWND window);
bool IsEnabled(HWND window);
// EM_GETSEL as (start, end).
std::pair<int, int> GetSelection(HWND edit);
// UDM_GETRANGE as (low, high).
std::pair<int, int> GetSpinRange(HWND spin);

// Clicks a button as the mouse would (BM_CLICK, posted: the click may open a modal chooser).
void Click(HWND button);
// One key press on a control: WM_KEYDOWN, WM_CHAR (when the key gives one), WM_KEYUP,
// each sent synchronously, so the control's handlers have run when this returns.
void PressKey(HWND window, UINT virtualKey, char character = 0);
// WM_KEYDOWN and WM_KEYUP posted into the thread's queue, so that the dialog
// manager sees them (Enter, Escape). Its loop makes the WM_CHAR of a key-down
// and queues it behind whatever is already posted, so a caller that wants the
// character before the release waits for it between the two.
void PostKeyDown(HWND window, UINT virtualKey);
void PostKeyUp(HWND window, UINT virtualKey);
// Types digits (and nothing else) with PressKey.
void TypeDigits(HWND edit, const std::string& digits);
void SelectAll(HWND edit);

// A common file chooser of the program.
struct Chooser {
    HWND Window = nullptr;
    HWND FileNameEdit = nullptr;
    std::string FileName() const { return GetText(FileNameEdit); }
    std::vector<std::string> FilterNames() const;
    // Sets the file name and presses OK; true once the chooser is gone.
    bool Accept(const std::string& path) const;
    bool Cancel() const;
};
bool FindChooser(const QuillorProcess& process, Chooser& chooser, DWORD timeoutMs = kWaitMs);

// The settings key HKCU\Software\Corvane\Ironvale\Quillor of the test prefix.
namespace settings {
void Clear();
void SetString(const char* name, const std::string& value);
void SetDword(const char* name, DWORD value);
bool GetString(const char* name, std::string& value, DWORD* type = nullptr);
bool GetDword(const char* name, DWORD& value, DWORD* type = nullptr);
}  // namespace settings

// Host-side paths as the program sees them ("Z:\..."), with backslashes. Names are UTF-8.
std::string WindowsPath(const std::string& path);
bool FileExists(const std::string& path);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace quillor_test
