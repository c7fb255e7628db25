#include "kiv_editbox.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The box's own style: child, visible, border, tab stop, digits only, right-aligned.
constexpr DWORD kBoxStyle = 0x50812002;

}  // namespace

KivEditbox::KivEditbox(HWND hWndParent, int id, IKivEditboxParent* parent)
    : m_hWndParent(hWndParent),
      m_nId(id),
      m_pParent(parent),
      m_nMode(ModeNone),
      m_nMin(0),
      m_nMax(0),
      m_dMin(0.0),
      m_dMax(0.0),
      m_nValue(0),
      m_dValue(0.0) {}

KivEditbox::~KivEditbox() = default;

HWND KivEditbox::Create(HWND hWndParent, const RECT& rect, int id) {
    return CWindowImpl::Create(hWndParent, rect, "", kBoxStyle, WS_EX_CLIENTEDGE, static_cast<UINT>(id));
}

void KivEditbox::SetIntValue(int value) {
    if (value < m_nMin)
        value = m_nMin;
    if (value > m_nMax)
        value = m_nMax;
    m_nValue = value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    ::SetWindowTextA(m_hWnd, buffer);
}

void KivEditbox::SetDoubleValue(double value) {
    if (value < m_dMin)
        value = m_dMin;
    if (value > m_dMax)
        value = m_dMax;
    m_dValue = value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.3lf", value);
    ::SetWindowTextA(m_hWnd, buffer);
}

// The next keystroke replaces the whole text.
void KivEditbox::SelectAll() {
    ::SendMessageA(m_hWnd, EM_SETSEL, 0, 9999);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void KivEditbox::ValidateInt(bool typing) {
    char text[32] = {};
    ::GetWindowTextA(m_hWnd, text, 31);
    if (typing) {
        if (text[0] == '\0')
            return;
        if ((m_nMin < 0 || m_nMax < 0) && std::strcmp(text, "-") == 0)
            return;
    }

    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1) {
        SetIntValue(m_nValue);
        SelectAll();
        return;
    }
    if (value < m_nMin) {
        // Still on its way to a longer number at or above the minimum.
        if (typing && m_nMin > 1 && value > 0)
            return;
        m_nValue = m_nMin;
        SetIntValue(m_nValue);
        SelectAll();
        return;
    }
    if (value > m_nMax) {
        m_nValue = m_nMax;
        SetIntValue(m_nValue);
        SelectAll();
        return;
    }
    // Only the number's own form is kept: no leading zeros, signs or blanks.
    char canonical[32];
    std::snprintf(canonical, sizeof canonical, "%d", value);
    if (_stricmp(canonical, text) == 0) {
        m_nValue = value;
        return;
    }
    SetIntValue(m_nValue);
    SelectAll();
}

void KivEditbox::ValidateDouble(bool typing) {
    char text[32] = {};
    ::GetWindowTextA(m_hWnd, text, 31);
    if (typing) {
        if (text[0] == '\0')
            return;
        if ((m_dMin < 0 || m_dMax < 0) && (std::strcmp(text, "-") == 0 || std::strcmp(text, "-.") == 0))
            return;
        if ((m_dMin > 0 || m_dMax > 0) && std::strcmp(text, ".") == 0)
            return;
    }

    double value = 0.0;
    if (std::sscanf(text, "%lf", &value) != 1) {
        SetDoubleValue(m_dValue);
        SelectAll();
        return;
    }
    if (m_dMin > value) {
        m_dValue = m_dMin;
        SetDoubleValue(m_dValue);
        SelectAll();
        return;
    }
    if (m_dMax < value) {
        m_dValue = m_dMax;
        SetDoubleValue(m_dValue);
        SelectAll();
        return;
    }
    bool seenPoint = false;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        const char c = text[i];
        bool rejected = false;
        if (c == '-')
            rejected = i != 0;
        else if (c == '.') {
            rejected = seenPoint;
            seenPoint = true;
        } else
            rejected = !std::isdigit(static_cast<unsigned char>(c));
        if (rejected) {
            SetDoubleValue(m_dValue);
            SelectAll();
            return;
        }
    }
    m_dValue = value;
}

LRESULT KivEditbox::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    switch (wParam) {
    case VK_RETURN:
        ::SendMessageA(m_hWndParent, WM_EDITBOX_ENTER, static_cast<WPARAM>(m_nId), 0);
        return 0;
    case VK_ESCAPE:
        ::SendMessageA(m_hWndParent, WM_EDITBOX_ESCAPE, static_cast<WPARAM>(m_nId), 0);
        return 0;
    case VK_SPACE:
        // Consumed in every mode; without checking the character still arrives.
        if (IsNumeric())
            ::SendMessageA(m_hWndParent, WM_EDITBOX_SPACE, static_cast<WPARAM>(m_nId), 0);
        return 0;
    default:
        bHandled = FALSE;
        return 0;
    }
}

LRESULT KivEditbox::OnKeyUp(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == VK_RETURN || wParam == VK_ESCAPE || (wParam == VK_SPACE && IsNumeric()))
        return 0;

    if (m_nMode == ModeInteger)
        ValidateInt(true);
    else if (m_nMode == ModeDecimal)
        ValidateDouble(true);

    char buffer[256] = {};
    ::GetWindowTextA(m_hWnd, buffer, 255);
    const std::string text(buffer);
    if (m_pParent != nullptr)
        m_pParent->OnValueChanged(m_nId, text);
    // The owner may have changed the box meanwhile; only the key-up goes on.
    bHandled = FALSE;
    return 0;
}

LRESULT KivEditbox::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    if (m_nMode == ModeInteger)
        ValidateInt(false);
    else if (m_nMode == ModeDecimal)
        ValidateDouble(false);
    bHandled = FALSE;
    return 0;
}

LRESULT KivEditbox::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == 13 || wParam == 27 || (wParam == 32 && IsNumeric()))
        return 0;
    bHandled = FALSE;
    return 0;
}
