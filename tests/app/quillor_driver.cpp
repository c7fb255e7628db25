/*
 * Finds windows by process id, then reads and drives them with window messages, so nothing runs
 * inside the program under test. QuillorProcess owns the process handles and remembers the main
 * dialog, and its window lookups go through EnumWindows with a shared filter context. Waits for
 * windows are built on WaitUntil, which polls. Sent messages return after the control's handler
 * has run, while posted ones return at once and need a later wait. The settings functions use the
 * registry directly, so they see what the program saved only once it has written it.
 */
#include "quillor_driver.h"

#include <dlgs.h>
#include <commctrl.h>

#include <cstdio>

#include "file_names.h"

namespace quillor_test {

namespace {

// Limit for one message, not for a whole wait: WaitUntil looks at the clock only between calls of
// its condition, so a hung window can stretch a wait by this much per message.
constexpr UINT kSendTimeoutMs = 10000;
const char kSettingsKey[] = "Software\\Corvane\\Ironvale\\Quillor";

// Returns 0 both when the message fails or times out and when the window answers 0. A caller that
// must tell these apart has to call SendMessageTimeout itself, as Sync does.
LRESULT SendTimed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result)) {
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// The same in UTF-16: texts travel whole whatever the ANSI code page.
LRESULT SendTimedW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &result)) {
        return 0;
    }
    return static_cast<LRESULT>(result);
}

// Search terms and result passed through EnumWindows. A null Caption matches any caption and a
// null Exclude leaves out nothing; Found stays null when no window fits.
struct FindContext {
    DWORD ProcessId;
    HWND Exclude;
    const char* Caption;
    HWND Found;
    bool AnyClass;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
    auto* context = reinterpret_cast<FindContext*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // The process test comes first, so that no message is ever sent to a window of another
    // program.
    if (pid != context->ProcessId || window == context->Exclude || !::IsWindowVisible(window)) {
        return TRUE;
    }
    char cls[64] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    // "#32770" is the system's window class for dialogs, which message boxes and common file
    // choosers share.
    if (!context->AnyClass && strcmp(cls, "#32770") != 0) {
        return TRUE;
    }
    // Tested last because GetText sends messages to the other process and may block.
    if (context->Caption != nullptr && GetText(window) != context->Caption) {
        return TRUE;
    }
    context->Found = window;
    return FALSE;
}

// The result of EnumWindows is ignored: it is also FALSE when the callback stops the search at a
// match.
HWND FindWindowOfProcess(DWORD pid, HWND exclude, const char* caption, bool anyClass = false) {
    FindContext context = {pid, exclude, caption, nullptr, anyClass};
    ::EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&context));
    return context.Found;
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// and for a release bits 30 (key was down) and 31 (key goes up). Scan code 0x06 gives 0x00060001
// for the press and 0xC0060001 for the release.
LPARAM KeyLParam(UINT virtualKey, bool up) {
    UINT scan = ::MapVirtualKeyA(virtualKey, 0 /* MAPVK_VK_TO_VSC */);
    LPARAM value = 1 | (static_cast<LPARAM>(scan) << 16);
    if (up) {
        value |= (1u << 30) | (1u << 31);
    }
    return value;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a timeoutMs of 0.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (condition()) {
            return true;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it is 32 ms.
        if (::GetTickCount() - start > timeoutMs) {
            return false;
        }
        ::Sleep(20);
    }
}

// After a kill it waits for the process to be gone, since TerminateProcess only starts the ending.
QuillorProcess::~QuillorProcess() {
    if (m_info.hProcess != nullptr) {
        if (IsRunning()) {
            ::TerminateProcess(m_info.hProcess, 99);
            ::WaitForSingleObject(m_info.hProcess, kWaitMs);
        }
        ::CloseHandle(m_info.hThread);
        ::CloseHandle(m_info.hProcess);
    }
}

// One object runs one process: the handles are kept after the program exits, so a second Start is
// refused. If the dialog does not come up, the process stays owned here and the destructor ends
// it.
bool QuillorProcess::Start(const std::string& exePath) {
    if (m_info.hProcess != nullptr) {
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The quotes keep a path with spaces together as the program's first argument.
    std::string commandLine = "\"" + exePath + "\"";
    if (!::CreateProcessA(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &m_info)) {
        std::fprintf(stderr, "CreateProcess(%s) failed: %lu\n", exePath.c_str(), ::GetLastError());
        // Keeps hProcess null, which the other methods read as "not started".
        m_info = {};
        return false;
    }
    DWORD pid = m_info.dwProcessId;
    // Also stops when the process has ended, so an early crash fails at once instead of using up
    // the whole wait.
    WaitUntil([&] {
        m_dialog = FindWindowOfProcess(pid, nullptr, "Quillor");
        return m_dialog != nullptr || !IsRunning();
    });
    return m_dialog != nullptr && Sync();
}

// WM_NULL normally answers 0, so success is read from the call's own return value. Messages still
// posted in the queue are not covered, because sent messages are handled ahead of them.
bool QuillorProcess::Sync() const {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutA(m_dialog, WM_NULL, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &result) != 0;
}

bool QuillorProcess::IsRunning() const {
    return m_info.hProcess != nullptr && ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

// The exit code is read only after the process handle is signalled, so it cannot be the "still
// active" value. On a time-out exitCode is left as it was.
bool QuillorProcess::WaitForExit(DWORD& exitCode, DWORD timeoutMs) {
    if (m_info.hProcess == nullptr || ::WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    return ::GetExitCodeProcess(m_info.hProcess, &exitCode) != 0;
}

bool QuillorProcess::CloseAndWait(DWORD& exitCode) {
    ::PostMessageA(m_dialog, WM_CLOSE, 0, 0);
    return WaitForExit(exitCode);
}

// Finds dialog-class windows only, with any caption; a visible window of another class needs
// WaitForWindow.
HWND QuillorProcess::WaitForOtherWindow(DWORD timeoutMs) const {
    HWND found = nullptr;
    DWORD pid = m_info.dwProcessId;
    WaitUntil([&] {
        found = FindWindowOfProcess(pid, m_dialog, nullptr);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

// Nothing is excluded here, so the main dialog matches too if its caption is asked for.
HWND QuillorProcess::WaitForWindow(const std::string& caption, DWORD timeoutMs) const {
    HWND found = nullptr;
    DWORD pid = m_info.dwProcessId;
    WaitUntil([&] {
        found = FindWindowOfProcess(pid, nullptr, caption.c_str(), true);
        return found != nullptr;
    }, timeoutMs);
    return found;
}

// A null window gives a marker text instead of an empty one, so a missing control is not mistaken
// for an empty field.
std::string GetText(HWND window) {
    if (window == nullptr) {
        return "<no window>";
    }
    LRESULT length = SendTimedW(window, WM_GETTEXTLENGTH, 0, 0);
    // The 64 spare characters leave room for text that grows between the two messages, and the
    // zero fill makes a failed read come out as an empty string.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 64, L'\0');
    SendTimedW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return Utf8FromWide(buffer.data());
}

bool IsVisible(HWND window) {
    return window != nullptr && ::IsWindowVisible(window);
}

bool IsEnabled(HWND window) {
    return window != nullptr && ::IsWindowEnabled(window);
}

// Uses the packed return value, so no pointers have to cross the process boundary: 0x00050000
// gives (0, 5).
std::pair<int, int> GetSelection(HWND edit) {
    LRESULT packed = SendTimed(edit, EM_GETSEL, 0, 0);
    return {LOWORD(packed), HIWORD(packed)};
}

// The control packs the maximum in the low word and the minimum in the high word, both signed:
// 0x00013FC0 gives (1, 16320).
std::pair<int, int> GetSpinRange(HWND spin) {
    LRESULT packed = SendTimed(spin, UDM_GETRANGE, 0, 0);
    return {static_cast<short>(HIWORD(packed)), static_cast<short>(LOWORD(packed))};
}

void Click(HWND button) {
    ::PostMessageA(button, BM_CLICK, 0, 0);
}

// WM_CHAR is sent by hand because a sent WM_KEYDOWN bypasses the message loop, where
// TranslateMessage would have made it.
void PressKey(HWND window, UINT virtualKey, char character) {
    SendTimed(window, WM_KEYDOWN, virtualKey, KeyLParam(virtualKey, false));
    if (character != 0) {
        SendTimed(window, WM_CHAR, static_cast<unsigned char>(character), KeyLParam(virtualKey, false));
    }
    SendTimed(window, WM_KEYUP, virtualKey, KeyLParam(virtualKey, true));
}

void PostKeyDown(HWND window, UINT virtualKey) {
    ::PostMessageA(window, WM_KEYDOWN, virtualKey, KeyLParam(virtualKey, false));
}

void PostKeyUp(HWND window, UINT virtualKey) {
    ::PostMessageA(window, WM_KEYUP, virtualKey, KeyLParam(virtualKey, true));
}

void TypeDigits(HWND edit, const std::string& digits) {
    for (char c : digits) {
        PressKey(edit, static_cast<UINT>(c), c);  // the virtual key of a digit is its character
    }
}

// An end of -1 stands for the end of the text; the next typed character then replaces it all.
void SelectAll(HWND edit) {
    SendTimed(edit, EM_SETSEL, 0, -1);
}

std::vector<std::string> Chooser::FilterNames() const {
    std::vector<std::string> names;
    HWND types = ::GetDlgItem(Window, cmb1);
    LRESULT count = SendTimed(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The wide form: Wine passes the list text across processes only as it is stored.
        wchar_t name[256] = {};
        DWORD_PTR length = 0;
        ::SendMessageTimeoutW(types, CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, kSendTimeoutMs, &length);
        // Leaves room for the terminating null. A longer entry, or an error answer of -1 (huge
        // when unsigned), gives an empty name, so positions still match the list.
        if (length < 256) {
            ::SendMessageTimeoutW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name), SMTO_NORMAL, kSendTimeoutMs,
                                  &length);
        }
        // The names come back in the ANSI code page, unlike the UTF-8 of GetText.
        char narrow[512] = {};
        ::WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof narrow, nullptr, nullptr);
        names.push_back(narrow);
    }
    return names;
}

// The OK command is posted as the button itself would send it, so this call is not held up while
// the chooser acts on it. A chooser that stays open, for example over a name it refuses, gives
// false after kWaitMs.
bool Chooser::Accept(const std::string& path) const {
    const std::wstring name = WideFromUtf8(path);
    SendTimedW(FileNameEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::PostMessageA(Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(Window, IDOK)));
    HWND window = Window;
    return WaitUntil([window] { return !::IsWindow(window); });
}

bool Chooser::Cancel() const {
    ::PostMessageA(Window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(Window, IDCANCEL)));
    HWND window = Window;
    return WaitUntil([window] { return !::IsWindow(window); });
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM param) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == static_cast<DWORD>(param)) {
        char cls[64] = {};
        ::GetClassNameA(window, cls, sizeof cls);
        std::fprintf(stderr, "  window %p class \"%s\" caption \"%s\" %s\n", static_cast<void*>(window), cls,
                     GetText(window).c_str(), ::IsWindowVisible(window) ? "visible" : "hidden");
    }
    return TRUE;
}

// Stops at the first edit. EnumChildWindows also visits children of children, which is how the
// edit nested in a ComboBoxEx32 is reached.
BOOL CALLBACK TakeEdit(HWND window, LPARAM param) {
    char cls[16] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    if (_stricmp(cls, "Edit") != 0) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

// The edit inside a combo box, or inside the combo box of a ComboBoxEx32.
HWND FindDescendantEdit(HWND parent) {
    HWND edit = nullptr;
    ::EnumChildWindows(parent, TakeEdit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

BOOL CALLBACK PrintChild(HWND window, LPARAM) {
    char cls[64] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    std::fprintf(stderr, "  child id 0x%x class \"%s\" parent %p text \"%s\"\n", ::GetDlgCtrlID(window), cls,
                 static_cast<void*>(::GetParent(window)), GetText(window).c_str());
    return TRUE;
}

// The chooser is reset first, so after a failure both its handles are null. The time limit applies
// separately to the window and to its file name field, so the call may take twice timeoutMs.
bool FindChooser(const QuillorProcess& process, Chooser& chooser, DWORD timeoutMs) {
    chooser = Chooser();
    HWND window = process.WaitForOtherWindow(timeoutMs);
    if (window == nullptr) {
        std::fprintf(stderr, "no chooser; the program's top-level windows:\n");
        ::EnumWindows(PrintTopLevel, static_cast<LPARAM>(process.ProcessId()));
        return false;
    }
    // The explorer-style chooser names its file name field cmb13 (a combo box
    // with an edit inside) or, in older layouts, edt1.
    HWND edit = nullptr;
    // Polled because the window can be visible before its controls exist.
    WaitUntil([&] {
        HWND name = ::GetDlgItem(window, cmb13);
        if (name != nullptr) {
            char cls[64] = {};
            ::GetClassNameA(name, cls, sizeof cls);
            edit = _stricmp(cls, "Edit") == 0 ? name : FindDescendantEdit(name);
        }
        if (edit == nullptr) {
            edit = ::GetDlgItem(window, edt1);
        }
        return edit != nullptr;
    }, timeoutMs);
    if (edit == nullptr) {
        std::fprintf(stderr, "no file name field in window \"%s\"; its children:\n", GetText(window).c_str());
        ::EnumChildWindows(window, PrintChild, 0);
        return false;
    }
    chooser.Window = window;
    chooser.FileNameEdit = edit;
    return true;
}

namespace settings {

// Deletes the key with its values; a key that is not there is no problem, as the result is
// ignored.
void Clear() {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

// Creates the key if needed. The size counts bytes with the terminating null: "ab" is stored as 6.
void SetString(const char* name, const std::string& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        const std::wstring wideName = WideFromUtf8(name);
        const std::wstring text = WideFromUtf8(value);
        ::RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    }
}

void SetDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        ::RegCloseKey(key);
    }
}

// On failure value and type stay untouched. The stored type is reported, not checked, so a caller
// that cares must pass type.
bool GetString(const char* name, std::string& value, DWORD* type) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t buffer[1024] = {};
    // Holding back one character keeps the buffer terminated even if the stored text has no null.
    // Text over 1023 characters, its null included, makes the query fail.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    DWORD valueType = 0;
    LONG result = ::RegQueryValueExW(key, WideFromUtf8(name).c_str(), nullptr, &valueType,
                                     reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return false;
    }
    if (type != nullptr) {
        *type = valueType;
    }
    value = Utf8FromWide(buffer);
    return true;
}

bool GetDword(const char* name, DWORD& value, DWORD* type) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD data = 0xDEADBEEF;
    DWORD size = sizeof data;
    DWORD valueType = 0;
    LONG result = ::RegQueryValueExA(key, name, nullptr, &valueType, reinterpret_cast<BYTE*>(&data), &size);
    ::RegCloseKey(key);
    // A shorter value would fill only part of data, so its size must match exactly.
    if (result != ERROR_SUCCESS || size != sizeof data) {
        return false;
    }
    if (type != nullptr) {
        *type = valueType;
    }
    value = data;
    return true;
}

}  // namespace settings

// Only separators change, "a/b.ttf" to "a\b.ttf"; no drive letter is added.
std::string WindowsPath(const std::string& path) {
    std::string result = path;
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    return result;
}

// True for a folder as well as a file.
bool FileExists(const std::string& path) {
    return ::GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Empty both for a file that cannot be opened and for one with no bytes; callers that must know
// the difference check FileExists.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = OpenFileByName(path.c_str(), "rb");
    if (file == nullptr) {
        return bytes;
    }
    std::uint8_t buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(file);
    return bytes;
}

}  // namespace quillor_test
