#pragma once

#include <string>

#include "atl_lite.h"

// Sent to the box's parent window, wParam the box's id, lParam 0.
constexpr UINT WM_EDITBOX_SPACE = WM_USER + 2;
constexpr UINT WM_EDITBOX_ENTER = WM_USER + 3;
constexpr UINT WM_EDITBOX_ESCAPE = WM_USER + 4;

// The owner of numeric edit boxes: told the box's text whenever it differs from
// what the owner last saw (its own value or the last text told), at a key
// release (other than Enter and Escape, and Space in the numeric modes) and
// when the box loses the focus.
class IKivEditboxParent {
public:
    virtual void OnValueChanged(int id, const std::string& text) = 0;

protected:
    ~IKivEditboxParent() = default;
};

// A one-line edit control for a number: keeps its text within limits while the
// user types and tells its owner what the text has become.
class KivEditbox : public CWindowImpl<KivEditbox, CEditT<CWindow>, CWinTraits<0x56000000, 0>> {
public:
    enum { ModeNone = 0, ModeInteger = 1, ModeDecimal = 2 };

    KivEditbox(HWND hWndParent, int id, IKivEditboxParent* parent);
    ~KivEditbox() override;

    // Creates the window in rect (parent client pixels), empty, right-aligned,
    // digits only; the owner sets the font and shows it.
    HWND Create(HWND hWndParent, const RECT& rect, int id);

    // The owner's value: clamp to the limits (minimum first), store and show.
    void SetIntValue(int value);
    void SetDoubleValue(double value);

    // typing: true at a key release, false at the loss of focus. Accepting
    // leaves text and selection alone; reverting shows the stored value selected.
    void ValidateInt(bool typing);
    void ValidateDouble(bool typing);

    BEGIN_MSG_MAP(KivEditbox)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnKillFocus)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

private:
    HWND m_hWndParent;
    int m_nId;
    IKivEditboxParent* m_pParent;

public:
    // Written by the owner after creation; not checked against each other.
    int m_nMode;
    int m_nMin;
    int m_nMax;
    double m_dMin;
    double m_dMax;

private:
    int m_nValue;
    double m_dValue;
    // False until a value has been set or accepted: an empty box that never
    // held one has nothing to bring back when it loses the focus.
    bool m_hasValue;
    // The text as the owner last saw it, set by it or told to it.
    std::string m_ownerText;

    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    bool IsNumeric() const { return m_nMode == ModeInteger || m_nMode == ModeDecimal; }
    void Check(bool typing);
    // Clamp, store and show, as the checks' revert does; returns the text shown.
    std::string ShowIntValue(int value);
    std::string ShowDoubleValue(double value);
    void RevertInt();
    void RevertDouble();
    void SelectAll();
    // Tells the owner the text if it is not what the owner last saw.
    void ReportChange();
};
