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
      m_dValue(0.0),
      m_hasValue(false) {}

KivEditbox::~KivEditbox() = default;

HWND KivEditbox::Create(HWND hWndParent, const RECT& rect, int id) {
    return CWindowImpl::Create(hWndParent, rect, "", kBoxStyle, WS_EX_CLIENTEDGE, static_cast<UINT>(id));
}

std::string KivEditbox::ShowIntValue(int value) {
    if (value < m_nMin)
        value = m_nMin;
    if (value > m_nMax)
        value = m_nMax;
    m_nValue = value;
    m_hasValue = true;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    ::SetWindowTextA(m_hWnd, buffer);
    return buffer;
}

std::string KivEditbox::ShowDoubleValue(double value) {
    if (value < m_dMin)
        value = m_dMin;
    if (value > m_dMax)
        value = m_dMax;
    m_dValue = value;
    m_hasValue = true;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.3lf", value);
    ::SetWindowTextA(m_hWnd, buffer);
    return buffer;
}

void KivEditbox::SetIntValue(int value) {
    m_ownerText = ShowIntValue(value);
}

void KivEditbox::SetDoubleValue(double value) {
    m_ownerText = ShowDoubleValue(value);
}

// The next keystroke replaces the whole text.
void KivEditbox::SelectAll() {
    ::SendMessageA(m_hWnd, EM_SETSEL, 0, 9999);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void KivEditbox::RevertInt() {
    ShowIntValue(m_nValue);
    SelectAll();
}

void KivEditbox::RevertDouble() {
    ShowDoubleValue(m_dValue);
    SelectAll();
}

void KivEditbox::ValidateInt(bool typing) {
    char text[32] = {};
    ::GetWindowTextA(m_hWnd, text, 31);
    if (text[0] == '\0' && (typing || !m_hasValue))
        return;
    if (typing && (m_nMin < 0 || m_nMax < 0) && std::strcmp(text, "-") == 0)
        return;

    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1) {
        RevertInt();
        return;
    }
    if (value < m_nMin) {
        // Still on its way to a longer number at or above the minimum.
        if (typing && m_nMin > 1 && value > 0)
            return;
        m_nValue = m_nMin;
        RevertInt();
        return;
    }
    if (value > m_nMax) {
        m_nValue = m_nMax;
        RevertInt();
        return;
    }
    // Only the number's own form is kept: no leading zeros, signs or blanks.
    char canonical[32];
    std::snprintf(canonical, sizeof canonical, "%d", value);
    if (_stricmp(canonical, text) == 0) {
        m_nValue = value;
        m_hasValue = true;
        return;
    }
    RevertInt();
}

void KivEditbox::ValidateDouble(bool typing) {
    char text[32] = {};
    ::GetWindowTextA(m_hWnd, text, 31);
    if (text[0] == '\0' && (typing || !m_hasValue))
        return;
    if (typing) {
        if ((m_dMin < 0 || m_dMax < 0) && (std::strcmp(text, "-") == 0 || std::strcmp(text, "-.") == 0))
            return;
        if ((m_dMin > 0 || m_dMax > 0) && std::strcmp(text, ".") == 0)
            return;
    }

    double value = 0.0;
    if (std::sscanf(text, "%lf", &value) != 1) {
        RevertDouble();
        return;
    }
    if (m_dMin > value) {
        m_dValue = m_dMin;
        RevertDouble();
        return;
    }
    if (m_dMax < value) {
        m_dValue = m_dMax;
        RevertDouble();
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
            RevertDouble();
            return;
        }
    }
    m_dValue = value;
    m_hasValue = true;
}

void KivEditbox::Check(bool typing) {
    if (m_nMode == ModeInteger)
        ValidateInt(typing);
    else if (m_nMode == ModeDecimal)
        ValidateDouble(typing);
}

void KivEditbox::ReportChange() {
    char buffer[256] = {};
    ::GetWindowTextA(m_hWnd, buffer, 255);
    const std::string text(buffer);
    if (text == m_ownerText)
        return;
    // Before the call: the owner may set a value of its own from within it.
    m_ownerText = text;
    if (m_pParent != nullptr)
        m_pParent->OnValueChanged(m_nId, text);
}

LRESULT KivEditbox::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    switch (wParam) {
    case VK_RETURN:
        // Enter runs the owner's default action on what the box shows, so the
        // text is settled first, as when the box is left.
        Check(false);
        ReportChange();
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

    Check(true);
    ReportChange();
    // The owner may have changed the box meanwhile; only the key-up goes on.
    bHandled = FALSE;
    return 0;
}

// What the box shows once it is left, the owner holds: a revert or clamp is told
// like any accepted text.
LRESULT KivEditbox::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    Check(false);
    ReportChange();
    bHandled = FALSE;
    return 0;
}

LRESULT KivEditbox::OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
    if (wParam == 13 || wParam == 27 || (wParam == 32 && IsNumeric()))
        return 0;
    bHandled = FALSE;
    return 0;
}
