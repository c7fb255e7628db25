#pragma once

#include <string>

#include "atl_lite.h"
#include "conversion_log.h"

// The log panel: adds messages at the end of a read-only rich-edit control and
// follows them. Without a window every append has no effect.
class RichEditWrapper : public CWindowImpl<RichEditWrapper, CRichEditCtrlT<CWindow>, CWinTraits<0x56000000, 0>>,
                        public IConversionLog {
public:
    RichEditWrapper() = default;
    ~RichEditWrapper() override = default;

    // Attach with SubclassWindow(control); every message but Escape goes on to
    // the control, which would otherwise close the dialog (it posts WM_CLOSE
    // to a dialog parent on Escape).
    BEGIN_MSG_MAP(RichEditWrapper)
        MESSAGE_HANDLER(WM_KEYDOWN, OnEscapeKey)
        MESSAGE_HANDLER(WM_CHAR, OnEscapeKey)
        MESSAGE_HANDLER(WM_KEYUP, OnEscapeKey)
    END_MSG_MAP()

    LRESULT OnEscapeKey(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    // text unchanged, no line break added; withTimestamp prefixes the local time
    // ("%a %b %d %H:%M:%S "); bold shows the whole piece bold black.
    void AppendText(const std::string& text, bool withTimestamp, bool bold) override;

private:
    volatile LONG m_lock = 0;
    LONG m_lastLineCount = 0;
};
