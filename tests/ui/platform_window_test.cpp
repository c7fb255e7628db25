// The window stand-ins on real windows: a modal dialog from a resource template,
// windows created from a class derived from EDIT, subclassed controls, the
// reflection of notifications and centring.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "atl_lite.h"

namespace {

constexpr int kPlatformTestDialog = 200;
constexpr int kEditId = 1001;
constexpr int kButtonId = 1000;
constexpr UINT kAskResult = WM_APP + 1;

std::string TextOf(HWND hWnd) {
    char buffer[256] = {};
    GetWindowTextA(hWnd, buffer, sizeof buffer);
    return buffer;
}

WNDPROC SystemClassProc(LPCSTR className) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(nullptr, className, &wc) ? wc.lpfnWndProc : nullptr;
}

// Types characters into a window the way the message loop would deliver them.
void SendChars(HWND hWnd, const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        SendMessageA(hWnd, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

// An edit control object that counts what reaches it; its tag tells windows apart.
class CountingEdit : public CWindowImpl<CountingEdit, CEditT<CWindow>> {
public:
    explicit CountingEdit(char tag = 0) : m_tag(tag) {}

    char m_tag;
    int m_chars = 0;
    std::string m_seen;
    int m_finalMessages = 0;
    WNDPROC m_procAtFinal = nullptr;
    HWND m_windowAtFinal = nullptr;
    // Reflected notifications that reached this control.
    UINT m_lastReflected = 0;
    WPARAM m_lastReflectedWParam = 0;

    BEGIN_MSG_MAP(CountingEdit)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(kAskResult, OnAskResult)
        MESSAGE_HANDLER(OCM__BASE + WM_COMMAND, OnReflected)
        MESSAGE_HANDLER(OCM__BASE + WM_NOTIFY, OnReflected)
    END_MSG_MAP()

    void OnFinalMessage(HWND hWnd) override {
        ++m_finalMessages;
        m_windowAtFinal = hWnd;
        m_procAtFinal = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    }

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
        ++m_chars;
        m_seen += static_cast<char>(wParam);
        // The character goes on to the edit control's own procedure.
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnAskResult(UINT, WPARAM, LPARAM, BOOL&) { return 1000 + m_tag; }
    LRESULT OnReflected(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
        m_lastReflected = uMsg;
        m_lastReflectedWParam = wParam;
        return 0x5151;
    }
};

// A plain top-level window to parent the controls under test.
class TestParent : public CWindowImpl<TestParent, CWindow, CWinTraits<WS_OVERLAPPEDWINDOW, 0>> {
public:
    BEGIN_MSG_MAP(TestParent)
    END_MSG_MAP()
};

class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        _Module.Init(nullptr, GetModuleHandleA(nullptr));
        RECT rc = {10, 10, 410, 310};
        ASSERT_NE(m_parent.Create(nullptr, rc, "parent"), nullptr);
    }
    void TearDown() override {
        if (m_parent.m_hWnd != nullptr)
            m_parent.DestroyWindow();
        _Module.Term();
    }

    TestParent m_parent;
};

TEST_F(PlatformWindowTest, CreatedWindowIsAnEditOfItsOwnClass) {
    CountingEdit edit('a');
    RECT rc = {5, 5, 105, 30};
    HWND hWnd = edit.Create(m_parent, rc, "", WS_CHILD | WS_VISIBLE | WS_BORDER, WS_EX_CLIENTEDGE, 1234);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(edit.m_hWnd, hWnd);
    EXPECT_EQ(GetDlgCtrlID(hWnd), 1234);
    EXPECT_EQ(GetParent(hWnd), m_parent.m_hWnd);
    EXPECT_EQ(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);

    char className[64] = {};
    GetClassNameA(hWnd, className, sizeof className);
    EXPECT_STRNE(className, "EDIT");
    // The superclass keeps EDIT's behaviour: unhandled messages reach EDIT.
    EXPECT_EQ(edit.m_pfnSuperWindowProc, SystemClassProc("EDIT"));
    SendChars(hWnd, "42");
    EXPECT_EQ(edit.m_chars, 2);
    EXPECT_EQ(TextOf(hWnd), "42");
    EXPECT_GT(SendMessageA(hWnd, EM_GETLIMITTEXT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(hWnd, kAskResult, 0, 0), 1000 + 'a');

    RECT placed;
    GetWindowRect(hWnd, &placed);
    EXPECT_EQ(placed.right - placed.left, 100);
    EXPECT_EQ(placed.bottom - placed.top, 25);

    // At the last message EDIT's procedure is back and the object is let go.
    EXPECT_TRUE(DestroyWindow(hWnd));
    EXPECT_EQ(edit.m_finalMessages, 1);
    EXPECT_EQ(edit.m_windowAtFinal, hWnd);
    EXPECT_EQ(edit.m_procAtFinal, SystemClassProc("EDIT"));
    EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST_F(PlatformWindowTest, TwoWindowsOfOneClassKeepTheirOwnObjects) {
    CountingEdit first('x');
    CountingEdit second('y');
    RECT rc1 = {5, 5, 105, 30};
    RECT rc2 = {5, 40, 105, 65};
    ASSERT_NE(first.Create(m_parent, rc1, "", WS_CHILD | WS_VISIBLE, 0, 1), nullptr);
    ASSERT_NE(second.Create(m_parent, rc2, "", WS_CHILD | WS_VISIBLE, 0, 2), nullptr);

    SendChars(first, "abc");
    SendChars(second, "z");
    EXPECT_EQ(first.m_seen, "abc");
    EXPECT_EQ(second.m_seen, "z");
    EXPECT_EQ(TextOf(first), "abc");
    EXPECT_EQ(TextOf(second), "z");
    EXPECT_EQ(SendMessageA(first, kAskResult, 0, 0), 1000 + 'x');
    EXPECT_EQ(SendMessageA(second, kAskResult, 0, 0), 1000 + 'y');

    // One window going does not disturb the other.
    DestroyWindow(first);
    EXPECT_EQ(first.m_finalMessages, 1);
    EXPECT_EQ(second.m_finalMessages, 0);
    SendChars(second, "q");
    EXPECT_EQ(second.m_seen, "zq");
    EXPECT_EQ(TextOf(second), "zq");
}

TEST_F(PlatformWindowTest, SubclassedControlGetsItsProcedureBackAtTheLastMessage) {
    HWND hWnd = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hWnd, nullptr);
    const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));

    CountingEdit edit('s');
    EXPECT_EQ(edit.m_pfnSuperWindowProc, reinterpret_cast<WNDPROC>(DefWindowProcA));
    ASSERT_TRUE(edit.SubclassWindow(hWnd));
    EXPECT_EQ(edit.m_hWnd, hWnd);
    EXPECT_EQ(edit.m_pfnSuperWindowProc, original);
    EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC)), original);

    SendChars(hWnd, "hi");
    EXPECT_EQ(edit.m_seen, "hi");
    EXPECT_EQ(TextOf(hWnd), "hi");

    // A window has one object at most.
    CountingEdit intruder('i');
    EXPECT_FALSE(intruder.SubclassWindow(hWnd));
    EXPECT_EQ(intruder.m_hWnd, nullptr);
    SendChars(hWnd, "!");
    EXPECT_EQ(edit.m_seen, "hi!");
    EXPECT_EQ(intruder.m_chars, 0);

    DestroyWindow(hWnd);
    EXPECT_EQ(edit.m_finalMessages, 1);
    EXPECT_EQ(edit.m_procAtFinal, original);
    EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST_F(PlatformWindowTest, ObjectThatDiesFirstLeavesAWorkingControl) {
    HWND hWnd = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hWnd, nullptr);
    const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    {
        CountingEdit edit('t');
        ASSERT_TRUE(edit.SubclassWindow(hWnd));
    }
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hWnd, GWLP_WNDPROC)), original);
    SendChars(hWnd, "ok");
    EXPECT_EQ(TextOf(hWnd), "ok");
    // And the window can take a new object.
    CountingEdit next('n');
    EXPECT_TRUE(next.SubclassWindow(hWnd));
    DestroyWindow(hWnd);
    EXPECT_EQ(next.m_finalMessages, 1);
}

TEST_F(PlatformWindowTest, SubclassingAWindowThatIsNotThereFails) {
    CountingEdit edit;
    HWND hWnd = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr, nullptr, nullptr);
    DestroyWindow(hWnd);
    EXPECT_FALSE(edit.SubclassWindow(hWnd));
    EXPECT_FALSE(edit.SubclassWindow(nullptr));
    EXPECT_EQ(edit.m_hWnd, nullptr);
    EXPECT_EQ(edit.m_pfnSuperWindowProc, reinterpret_cast<WNDPROC>(DefWindowProcA));
}

// A dialog of the test template whose WM_INITDIALOG runs the test's body.
class TestDialog : public CDialogImpl<TestDialog> {
public:
    enum { IDD = kPlatformTestDialog };

    std::function<void(TestDialog&)> m_body;
    LRESULT m_initResult = FALSE;
    LPARAM m_initParam = 0;
    HWND m_focusAfterInit = nullptr;
    int m_finalMessages = 0;
    int m_commands = 0;

    BEGIN_MSG_MAP(TestDialog)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(kAskResult, OnAskResult)
        MESSAGE_HANDLER(WM_APP + 2, OnFocusProbe)
        COMMAND_ID_HANDLER(kButtonId, OnButton)
        NOTIFY_HANDLER(kButtonId, NM_CLICK, OnButtonNotify)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    void OnFinalMessage(HWND) override { ++m_finalMessages; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL&) {
        m_initParam = lParam;
        ::PostMessageA(m_hWnd, WM_APP + 2, 0, 0);
        return m_initResult;
    }
    LRESULT OnFocusProbe(UINT, WPARAM, LPARAM, BOOL&) {
        m_focusAfterInit = GetFocus();
        if (m_body)
            m_body(*this);
        return 0;
    }
    LRESULT OnAskResult(UINT, WPARAM wParam, LPARAM, BOOL&) { return static_cast<LRESULT>(wParam) * 3; }
    LRESULT OnButton(WORD, WORD, HWND, BOOL&) {
        ++m_commands;
        return 0;
    }
    LRESULT OnButtonNotify(int, LPNMHDR, BOOL&) { return 0x77; }
};

TEST_F(PlatformWindowTest, DialogRunsModallyUntilEndDialog) {
    for (LRESULT initResult : {FALSE, TRUE}) {
        SCOPED_TRACE(initResult ? "WM_INITDIALOG returns TRUE" : "WM_INITDIALOG returns FALSE");
        TestDialog dialog;
        dialog.m_initResult = initResult;
        HWND seen = nullptr;
        dialog.m_body = [&](TestDialog& dlg) {
            seen = dlg.m_hWnd;
            // Results of handled messages reach the sender through DWL_MSGRESULT.
            EXPECT_EQ(SendMessageA(dlg, kAskResult, 14, 0), 42);
            dlg.EndDialog(7);
        };
        EXPECT_EQ(dialog.DoModal(nullptr, 0x1234), 7);
        EXPECT_NE(seen, nullptr);
        EXPECT_FALSE(IsWindow(seen));
        EXPECT_EQ(dialog.m_initParam, 0x1234);
        EXPECT_EQ(dialog.m_finalMessages, 1);
        EXPECT_EQ(dialog.m_hWnd, nullptr);
        // WM_INITDIALOG's result goes straight to the dialog manager: TRUE lets it
        // focus the first tab stop.
        if (initResult)
            EXPECT_NE(dialog.m_focusAfterInit, nullptr);
        else
            EXPECT_EQ(dialog.m_focusAfterInit, nullptr);
    }
}

TEST_F(PlatformWindowTest, DialogReflectsNotificationsToTheirControls) {
    TestDialog dialog;
    CountingEdit edit('r');
    dialog.m_body = [&](TestDialog& dlg) {
        HWND hEdit = dlg.GetDlgItem(kEditId);
        ASSERT_TRUE(edit.SubclassWindow(hEdit));

        // A command from a control comes back to it as OCM_COMMAND, its answer the result.
        EXPECT_EQ(SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kEditId, EN_CHANGE), reinterpret_cast<LPARAM>(hEdit)),
                  0x5151);
        EXPECT_EQ(edit.m_lastReflected, static_cast<UINT>(OCM__BASE + WM_COMMAND));
        EXPECT_EQ(edit.m_lastReflectedWParam, static_cast<WPARAM>(MAKEWPARAM(kEditId, EN_CHANGE)));

        NMHDR hdr = {hEdit, static_cast<UINT_PTR>(kEditId), static_cast<UINT>(NM_SETFOCUS)};
        EXPECT_EQ(SendMessageA(dlg, WM_NOTIFY, kEditId, reinterpret_cast<LPARAM>(&hdr)), 0x5151);
        EXPECT_EQ(edit.m_lastReflected, static_cast<UINT>(OCM__BASE + WM_NOTIFY));

        // A notify handler of the map comes first.
        HWND hButton = dlg.GetDlgItem(kButtonId);
        NMHDR click = {hButton, static_cast<UINT_PTR>(kButtonId), static_cast<UINT>(NM_CLICK)};
        EXPECT_EQ(SendMessageA(dlg, WM_NOTIFY, kButtonId, reinterpret_cast<LPARAM>(&click)), 0x77);

        // A command without a control is left to the dialog manager and reaches no control.
        edit.m_lastReflected = 0;
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(555, 0), 0);
        EXPECT_EQ(edit.m_lastReflected, 0u);

        // The button's command is the map's own, any notification code.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(hButton));
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kButtonId, BN_SETFOCUS), reinterpret_cast<LPARAM>(hButton));
        EXPECT_EQ(dlg.m_commands, 2);
        dlg.EndDialog(1);
    };
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    // The control went with its dialog and let its object go.
    EXPECT_EQ(edit.m_finalMessages, 1);
    EXPECT_EQ(edit.m_hWnd, nullptr);
}

TEST_F(PlatformWindowTest, DialogThatCannotBeCreatedReturnsAtOnce) {
    class MissingDialog : public CDialogImpl<MissingDialog> {
    public:
        enum { IDD = 999 };
        BEGIN_MSG_MAP(MissingDialog)
        END_MSG_MAP()
    };
    MissingDialog missing;
    EXPECT_EQ(missing.DoModal(nullptr), -1);
    // Its registration is gone: the next window created binds its own object.
    CountingEdit edit('m');
    RECT rc = {0, 0, 50, 20};
    ASSERT_NE(edit.Create(m_parent, rc, "", WS_CHILD, 0, 1), nullptr);
    EXPECT_EQ(SendMessageA(edit, kAskResult, 0, 0), 1000 + 'm');
}

TEST_F(PlatformWindowTest, CentresOverAVisibleOwnerElseInTheWorkArea) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    auto centreOf = [](HWND hWnd) {
        RECT r;
        GetWindowRect(hWnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };

    MoveWindow(m_parent, 100, 100, 400, 300, FALSE);
    HWND popup = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, m_parent, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    CWindow window(popup);

    // The owner is hidden: the work area's centre.
    ASSERT_TRUE(window.CenterWindow());
    POINT c = centreOf(popup);
    EXPECT_NEAR(c.x, (work.left + work.right) / 2, 1);
    EXPECT_NEAR(c.y, (work.top + work.bottom) / 2, 1);

    m_parent.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(window.CenterWindow());
    c = centreOf(popup);
    EXPECT_NEAR(c.x, 300, 1);
    EXPECT_NEAR(c.y, 250, 1);

    // Near the corner the window stays inside the work area.
    MoveWindow(m_parent, work.left - 150, work.top - 100, 200, 150, FALSE);
    ASSERT_TRUE(window.CenterWindow());
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.top, work.top);
    DestroyWindow(popup);
}

}  // namespace
