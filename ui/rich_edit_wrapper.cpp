#include "rich_edit_wrapper.h"

#include <cstring>
#include <ctime>

#include <richedit.h>

#include "file_names.h"

namespace {

bool IsPlainAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

static_assert(sizeof(CHARFORMAT2A) == 84, "the control expects the version 2 character format");

LRESULT RichEditWrapper::OnEscapeKey(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    // VK_ESCAPE and its character are the same code, 27.
    bHandled = wParam == VK_ESCAPE;
    return 0;
}

void RichEditWrapper::AppendText(const std::string& text, bool withTimestamp, bool bold) {
    while (InterlockedCompareExchange(&m_lock, 1, 0) != 0)
        Sleep(0);

    std::string line;
    if (withTimestamp) {
        char buffer[256] = {};
        __time64_t now = _time64(nullptr);
        struct tm local;
        if (_localtime64_s(&local, &now) == 0) {
            strftime(buffer, 254, "%a %b %d %H:%M:%S ", &local);
            line = buffer;
        }
    }
    line += text;

    // Nothing here reads the whole text: the cost of an append does not grow with
    // the panel. The start of the piece is needed only to make it bold.
    LONG start = 0;
    if (bold) {
        GETTEXTLENGTHEX lengthQuery = {GTL_DEFAULT, CP_ACP};
        start = static_cast<LONG>(
            ::SendMessageA(m_hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
    }

    // -1 at both ends: the insertion point after the last character.
    CHARRANGE insertion = {-1, -1};
    ::SendMessageA(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&insertion));
    LONG pieceLength = static_cast<LONG>(line.size());
    if (IsPlainAscii(line)) {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    } else {
        // UTF-8 (a file name, say): inserted as UTF-16, so that characters
        // outside the ANSI code page show as themselves.
        const std::wstring wide = WideFromUtf8(line);
        SETTEXTEX replace = {ST_SELECTION, 1200};
        ::SendMessageA(m_hWnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&replace),
                       reinterpret_cast<LPARAM>(wide.c_str()));
        pieceLength = static_cast<LONG>(wide.size());
    }

    if (bold) {
        CHARFORMAT2A format;
        std::memset(&format, 0, sizeof format);
        format.cbSize = sizeof format;
        format.dwMask = CFM_BOLD | CFM_UNDERLINE | CFM_COLOR;
        // Under the mask: bold on, underline off, an explicit colour.
        format.dwEffects = 0xBFFFFFFB;
        format.crTextColor = RGB(0, 0, 0);
        CHARRANGE piece = {start, start + pieceLength};
        ::SendMessageA(m_hWnd, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&piece));
        ::SendMessageA(m_hWnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }

    ::SendMessageA(m_hWnd, EM_HIDESELECTION, TRUE, 0);

    // Relative: a user who scrolled up stays as far above the end as before.
    const LONG lineCount = static_cast<LONG>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0));
    ::SendMessageA(m_hWnd, EM_LINESCROLL, 0, lineCount - m_lastLineCount);
    m_lastLineCount = lineCount;

    InterlockedExchange(&m_lock, 0);
}
