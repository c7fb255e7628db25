// Answers the common file choosers of the calling thread from inside the process,
// as a person would: a CBT hook sees each chooser come up, fills in its file name
// and presses OK, or presses Cancel. For tests and benchmarks that drive the main
// dialog in-process, where the chooser's modal loop holds the thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quillor_test {

class ChooserAnswers {
public:
    // One answer per chooser, in order: a path to accept, or an empty string
    // for Cancel. Choosers beyond the answers are cancelled too.
    explicit ChooserAnswers(std::vector<std::string> answers);
    ~ChooserAnswers();
    ChooserAnswers(const ChooserAnswers&) = delete;
    ChooserAnswers& operator=(const ChooserAnswers&) = delete;

    // How many choosers have come up so far.
    int Shown() const { return m_shown; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    void Answer(HWND chooser);

    std::vector<std::string> m_answers;
    int m_shown = 0;
    // A chooser is activated again after a message box of its own closes.
    HWND m_lastAnswered = nullptr;
    HHOOK m_hook = nullptr;
};

}  // namespace quillor_test
