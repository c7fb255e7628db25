#include "chooser_answers.h"

#include <dlgs.h>

#include <string>
#include <utility>

namespace quillor_test {

namespace {

// One set of answers at a time per process: the hook has no context of its own.
ChooserAnswers* g_current = nullptr;

// The explorer-style chooser's file name field is the combo box cmb13; older
// layouts have the edit edt1. Message boxes (the overwrite question) have neither.
HWND FileNameField(HWND window) {
    HWND field = ::GetDlgItem(window, cmb13);
    return field != nullptr ? field : ::GetDlgItem(window, edt1);
}

}  // namespace

ChooserAnswers::ChooserAnswers(std::vector<std::string> answers) : m_answers(std::move(answers)) {
    g_current = this;
    m_hook = ::SetWindowsHookExA(WH_CBT, OnCbt, nullptr, ::GetCurrentThreadId());
}

ChooserAnswers::~ChooserAnswers() {
    ::UnhookWindowsHookEx(m_hook);
    g_current = nullptr;
}

LRESULT CALLBACK ChooserAnswers::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_current != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char cls[16] = {};
        ::GetClassNameA(window, cls, sizeof cls);
        if (std::string(cls) == "#32770" && FileNameField(window) != nullptr) {
            g_current->Answer(window);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Posted, so that the chooser handles the answer in its own loop once it is up.
void ChooserAnswers::Answer(HWND chooser) {
    if (chooser == m_lastAnswered) {
        return;
    }
    m_lastAnswered = chooser;
    const size_t index = static_cast<size_t>(m_shown++);
    const std::string answer = index < m_answers.size() ? m_answers[index] : std::string();
    int button = IDCANCEL;
    if (!answer.empty()) {
        // Answers are UTF-8, as the program's names are.
        std::wstring wide(answer.size(), L'\0');
        wide.resize(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, answer.data(),
                                                              static_cast<int>(answer.size()), &wide[0],
                                                              static_cast<int>(wide.size()))));
        ::SetWindowTextW(FileNameField(chooser), wide.c_str());
        button = IDOK;
    }
    ::PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(chooser, button)));
}

}  // namespace quillor_test
