// The log panel on a real "RichEdit20A" control, read back from the control.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <windows.h>
#include <richedit.h>

#include "rich_edit_wrapper.h"

namespace {

constexpr DWORD kPanelStyle = 0x50B10884;

class PanelParent : public CWindowImpl<PanelParent, CWindow, CWinTraits<WS_OVERLAPPEDWINDOW, 0>> {
public:
    BEGIN_MSG_MAP(PanelParent)
    END_MSG_MAP()
};

class RichEditWrapperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr); }

    void SetUp() override {
        _Module.Init(nullptr, GetModuleHandleA(nullptr));
        RECT rc = {0, 0, 600, 400};
        ASSERT_NE(m_parent.Create(nullptr, rc, "parent"), nullptr);
        // Lines do not wrap; the panel is a few lines high, so it can scroll.
        m_control = CreateWindowExA(0, "RichEdit20A", "", kPanelStyle, 10, 10, 560, 120, m_parent,
                                    reinterpret_cast<HMENU>(1001), GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_control, nullptr);
        // As the dialog manager does for its template's controls; the rich edit's
        // own default font under Wine is a bold one.
        SendMessageA(m_control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        _Module.Term();
    }

    // The control's text with its own line breaks ("\r").
    std::string Text() const {
        char buffer[8192] = {};
        GETTEXTEX query = {sizeof buffer, GT_DEFAULT, CP_ACP, nullptr, nullptr};
        SendMessageA(m_control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    int FirstVisibleLine() const { return static_cast<int>(SendMessageA(m_control, EM_GETFIRSTVISIBLELINE, 0, 0)); }
    int LineCount() const { return static_cast<int>(SendMessageA(m_control, EM_GETLINECOUNT, 0, 0)); }

    // Whether every character of [from, to) is bold, not underlined and black.
    bool IsBoldBlack(LONG from, LONG to) const {
        CHARRANGE range = {from, to};
        SendMessageA(m_control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2A format = {};
        format.cbSize = sizeof format;
        SendMessageA(m_control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        const bool allKnown = (format.dwMask & (CFM_BOLD | CFM_UNDERLINE | CFM_COLOR)) ==
                              (CFM_BOLD | CFM_UNDERLINE | CFM_COLOR);
        return allKnown && (format.dwEffects & CFE_BOLD) && !(format.dwEffects & CFE_UNDERLINE) &&
               !(format.dwEffects & CFE_AUTOCOLOR) && format.crTextColor == RGB(0, 0, 0);
    }
    bool IsBold(LONG from, LONG to) const {
        CHARRANGE range = {from, to};
        SendMessageA(m_control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2A format = {};
        format.cbSize = sizeof format;
        SendMessageA(m_control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
    }

    PanelParent m_parent;
    HWND m_control = nullptr;
};

// "Tue Mar 05 14:07:09 ": weekday, month, two-digit day, 24-hour time, a blank.
bool LooksLikeTimestamp(const std::string& s) {
    if (s.size() != 20)
        return false;
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool day = false, month = false;
    for (const char* d : kDays)
        day = day || s.compare(0, 3, d) == 0;
    for (const char* m : kMonths)
        month = month || s.compare(4, 3, m) == 0;
    const char* pattern = "xxx xxx 99 99:99:99 ";
    for (size_t i = 7; i < 20; ++i) {
        if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != pattern[i])
            return false;
    }
    return day && month && s[3] == ' ';
}

std::string LocalStamp(time_t when) {
    char buffer[32] = {};
    strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S ", localtime(&when));
    return buffer;
}

TEST_F(RichEditWrapperTest, AppendsTextUnchangedAtTheEnd) {
    RichEditWrapper log;
    ASSERT_TRUE(log.SubclassWindow(m_control));
    IConversionLog& sink = log;

    sink.AppendText("A", false, false);
    sink.AppendText("B", false, false);
    EXPECT_EQ(Text(), "AB");
    EXPECT_EQ(LineCount(), 1);

    sink.AppendText("\nfirst line\n", false, false);
    sink.AppendText("second", false, false);
    sink.AppendText("", false, false);
    EXPECT_EQ(Text(), "AB\rfirst line\rsecond");
    EXPECT_EQ(LineCount(), 3);

    // Text the user selected does not get replaced: the insertion point moves to the end.
    CHARRANGE userSelection = {0, 2};
    SendMessageA(m_control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&userSelection));
    sink.AppendText("!", false, false);
    EXPECT_EQ(Text(), "AB\rfirst line\rsecond!");
}

TEST_F(RichEditWrapperTest, BoldCoversThePieceOnly) {
    RichEditWrapper log;
    ASSERT_TRUE(log.SubclassWindow(m_control));
    log.AppendText("plain ", false, false);
    log.AppendText("strong", false, true);
    EXPECT_EQ(Text(), "plain strong");
    EXPECT_FALSE(IsBold(0, 6));
    EXPECT_FALSE(IsBoldBlack(0, 6));
    EXPECT_TRUE(IsBoldBlack(6, 12));

    // A piece with line breaks: the range runs past the stored text and is clamped.
    log.AppendText("\nbold\n", false, true);
    EXPECT_EQ(Text(), "plain strong\rbold\r");
    EXPECT_TRUE(IsBoldBlack(12, 18));
    EXPECT_FALSE(IsBold(0, 6));
}

TEST_F(RichEditWrapperTest, TimestampIsTwentyCharactersOfLocalTimeAndBoldCoversIt) {
    RichEditWrapper log;
    ASSERT_TRUE(log.SubclassWindow(m_control));
    const time_t before = time(nullptr);
    log.AppendText("Converting", true, true);
    const time_t after = time(nullptr);

    const std::string text = Text();
    ASSERT_EQ(text.size(), 20u + std::strlen("Converting"));
    const std::string prefix = text.substr(0, 20);
    EXPECT_TRUE(LooksLikeTimestamp(prefix)) << prefix;
    EXPECT_TRUE(prefix == LocalStamp(before) || prefix == LocalStamp(after)) << prefix;
    EXPECT_EQ(text.substr(20), "Converting");
    EXPECT_TRUE(IsBoldBlack(0, 30));

    log.AppendText("\n", false, false);
    log.AppendText("later", true, false);
    const std::string second = Text().substr(31);
    EXPECT_TRUE(LooksLikeTimestamp(second.substr(0, 20))) << second;
    EXPECT_EQ(second.substr(20), "later");
}

// Sits on top of the attached panel and notes the vertical scrolls asked of the control.
std::vector<LPARAM> g_lineScrolls;
WNDPROC g_beneathSpy = nullptr;
LRESULT CALLBACK ScrollSpy(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == EM_LINESCROLL)
        g_lineScrolls.push_back(lParam);
    return CallWindowProcA(g_beneathSpy, hWnd, uMsg, wParam, lParam);
}

TEST_F(RichEditWrapperTest, ScrollsByTheLinesEachAppendAdds) {
    // Lines written before the panel is attached: the first append follows them all.
    std::string before;
    for (int i = 0; i < 40; ++i)
        before += "earlier line " + std::to_string(i) + "\r\n";
    SetWindowTextA(m_control, before.c_str());
    ASSERT_EQ(FirstVisibleLine(), 0);

    RichEditWrapper log;
    ASSERT_TRUE(log.SubclassWindow(m_control));
    g_lineScrolls.clear();
    g_beneathSpy = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollSpy)));

    log.AppendText("x", false, false);
    EXPECT_EQ(g_lineScrolls, std::vector<LPARAM>{LineCount()});
    EXPECT_GT(FirstVisibleLine(), 30);

    // Relative: each append scrolls by the lines it added, wherever the view is.
    // (Wine's control also brings the insertion point into view when the
    // selection moves, so where the view ends up after that is the platform's.)
    g_lineScrolls.clear();
    log.AppendText("\nline\n", false, false);
    SendMessageA(m_control, EM_LINESCROLL, 0, -15);
    log.AppendText("a\nb\n", false, false);
    log.AppendText("no break", true, false);
    log.AppendText("", false, false);
    log.AppendText("\n\n\n", false, true);
    const std::vector<LPARAM> expected = {2, -15, 2, 0, 0, 3};
    EXPECT_EQ(g_lineScrolls, expected);
    EXPECT_GT(FirstVisibleLine(), 30);

    SetWindowLongPtrA(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beneathSpy));
}

TEST_F(RichEditWrapperTest, UnattachedPanelHasNoEffectAndKeepsNothing) {
    RichEditWrapper log;
    EXPECT_EQ(log.m_hWnd, nullptr);
    log.AppendText("lost at start-up\n", true, true);
    log.AppendText("also lost", false, false);
    EXPECT_EQ(log.m_hWnd, nullptr);

    SetWindowTextA(m_control, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12");
    ASSERT_TRUE(log.SubclassWindow(m_control));
    EXPECT_EQ(Text(), "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12");
    // Its line count was left at 0: the first append follows every line.
    log.AppendText("!", false, false);
    EXPECT_EQ(Text(), "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12!");
    EXPECT_GT(FirstVisibleLine(), 0);
}

TEST_F(RichEditWrapperTest, DestroyedControlLetsTheObjectGo) {
    RichEditWrapper log;
    ASSERT_TRUE(log.SubclassWindow(m_control));
    log.AppendText("bye", false, false);
    DestroyWindow(m_control);
    EXPECT_EQ(log.m_hWnd, nullptr);
    // Appends after the control is gone have no effect.
    log.AppendText("after", false, false);
}

}  // namespace
