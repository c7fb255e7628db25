// The numeric edit box as a real window in a real parent, driven by the messages
// a person's typing produces.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "kiv_editbox.h"

namespace {

constexpr int kBoxId = 1017;

// The parent window: records the box's own messages.
class RecordingParent : public CWindowImpl<RecordingParent, CWindow, CWinTraits<WS_OVERLAPPEDWINDOW, 0>> {
public:
    // Message and wParam in order of arrival; the table test empties it once a box is set up, so
    // that just the steps' messages count.
    std::vector<std::pair<UINT, WPARAM>> m_received;

    BEGIN_MSG_MAP(RecordingParent)
        MESSAGE_HANDLER(WM_EDITBOX_SPACE, OnBoxMessage)
        MESSAGE_HANDLER(WM_EDITBOX_ENTER, OnBoxMessage)
        MESSAGE_HANDLER(WM_EDITBOX_ESCAPE, OnBoxMessage)
    END_MSG_MAP()

private:
    LRESULT OnBoxMessage(UINT uMsg, WPARAM wParam, LPARAM, BOOL&) {
        m_received.emplace_back(uMsg, wParam);
        return 0;
    }
};

// Stands in for the box's owner. Value reports come through this interface, not as window
// messages, so they are kept apart from what RecordingParent collects.
class RecordingOwner : public IKivEditboxParent {
public:
    std::vector<std::pair<int, std::string>> m_told;
    void OnValueChanged(int id, const std::string& text) override { m_told.emplace_back(id, text); }
};

// One step of what a person does with the box.
struct Step {
    // Type sends characters with their keys, Key sends a key without a character, and Paste and
    // SetText change the text without any WM_CHAR.
    enum Kind { Type, Paste, SetText, SelectAll, Key, LoseFocus } kind;
    std::string text;
    UINT vk = 0;
};
Step Type(std::string text) { return {Step::Type, std::move(text)}; }
// Text that arrives by Ctrl+V: inserted, then V and Ctrl are released.
Step Paste(std::string text) { return {Step::Paste, std::move(text)}; }
// Text set by the program or the buddy up-down control.
Step SetText(std::string text) { return {Step::SetText, std::move(text)}; }
Step SelectAll() { return {Step::SelectAll, {}}; }
// Press and release with no WM_CHAR between, for keys that insert nothing, such as Tab, Home or
// Shift.
Step Key(UINT vk) { return {Step::Key, {}, vk}; }
Step LoseFocus() { return {Step::LoseFocus, {}}; }

constexpr LPARAM kDown = 1;
// Bits 30 and 31 mark a key that was down and is now going up, as in a real WM_KEYUP; the low 1 is
// the repeat count.
constexpr LPARAM kUp = static_cast<LPARAM>(0xC0000001u);

// For letters and digits the virtual key equals the upper-case character: 'a' gives 0x41, '5'
// gives 0x35. Punctuation and control characters have codes of their own and need the cases above
// the default.
UINT VirtualKeyOf(char c) {
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\x1b': return VK_ESCAPE;
    case '\b': return VK_BACK;
    case '-': return VK_OEM_MINUS;
    case '.': return VK_OEM_PERIOD;
    default: return static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
    }
}

// Sends straight to the window procedure, so each message is fully handled before the next one. No
// message loop runs to turn key presses into characters, which is why Type has to send WM_CHAR
// itself.
void Perform(HWND box, const Step& step) {
    switch (step.kind) {
    case Step::Type:
        // Every character gets its own release, the moment at which the box judges its text.
        // Typing 20000 against a maximum of 16320 therefore tells 2, 20, 200 and 2000 before the
        // last release turns the text into 16320.
        for (char c : step.text) {
            const UINT vk = VirtualKeyOf(c);
            SendMessageA(box, WM_KEYDOWN, vk, kDown);
            SendMessageA(box, WM_CHAR, static_cast<unsigned char>(c), kDown);
            SendMessageA(box, WM_KEYUP, vk, kUp);
        }
        break;
    case Step::Paste:
        // Replaces the selection, or inserts at the caret if there is none. It bypasses WM_CHAR
        // and with it the edit's digit filter, so this is how '-', '+' and '.' get into the box.
        SendMessageA(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(step.text.c_str()));
        // Two releases follow one change of text. The second must not report again: pasting 9999
        // with a maximum of 99 tells 99 just once.
        SendMessageA(box, WM_KEYUP, 'V', kUp);
        SendMessageA(box, WM_KEYUP, VK_CONTROL, kUp);
        break;
    case Step::SetText:
        // Without a key message nothing prompts the box to look at the new text; a later key
        // release or loss of focus does.
        SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(step.text.c_str()));
        break;
    case Step::SelectAll:
        // From 0 to -1 selects the whole text, so the next typed or pasted text replaces it.
        SendMessageA(box, EM_SETSEL, 0, -1);
        break;
    case Step::Key:
        SendMessageA(box, WM_KEYDOWN, step.vk, kDown);
        SendMessageA(box, WM_KEYUP, step.vk, kUp);
        break;
    case Step::LoseFocus:
        // Sent directly, so the step works whether or not the box really has the keyboard focus.
        SendMessageA(box, WM_KILLFOCUS, 0, 0);
        break;
    }
}

std::string TextOf(HWND hWnd) {
    char buffer[256] = {};
    GetWindowTextA(hWnd, buffer, sizeof buffer);
    return buffer;
}

// EM_GETSEL writes both ends through the pointers. Equal ends mean a caret without a selection.
std::pair<DWORD, DWORD> SelectionOf(HWND hWnd) {
    DWORD start = 0, end = 0;
    SendMessageA(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// One row of the table: how the box is set up, what is done to it, and everything that can be
// observed afterwards.
struct BoxCase {
    const char* name;
    int mode;
    // Held as double for both modes; integer rows convert them when the box is set up.
    double min, max;
    double initial;  // shown with the mode's setter before the steps
    std::vector<Step> steps;
    std::string text;                        // what the box shows at the end
    std::pair<DWORD, DWORD> selection;       // and what is selected
    std::vector<std::string> told;           // what the owner was told, in order
    std::vector<UINT> sent;                  // the box's messages that reached the parent
    // Stands last with a default, so just the rows for a box that was never given a value have to
    // name it.
    bool setInitial = true;                  // false: the box never gets a value of its owner
};

// The selection expected after the box has replaced the text itself: the next key then overwrites
// the correction. Accepted typing leaves the caret at the end instead. For an empty text both
// helpers give {0, 0}.
std::pair<DWORD, DWORD> Selected(const std::string& text) { return {0, static_cast<DWORD>(text.size())}; }
std::pair<DWORD, DWORD> CaretAtEnd(const std::string& text) {
    return {static_cast<DWORD>(text.size()), static_cast<DWORD>(text.size())};
}

class KivEditboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module has to be set up before the first window is created and is shut down after
        // the last one is gone, hence the reverse order in TearDown.
        _Module.Init(nullptr, GetModuleHandleA(nullptr));
        RECT rc = {0, 0, 400, 300};
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // parent window.
        ASSERT_NE(m_parent.Create(nullptr, rc, "parent"), nullptr);
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        _Module.Term();
    }

    RecordingParent m_parent;
};

TEST_F(KivEditboxTest, CreatesADigitsOnlyRightAlignedEditInItsRectangle) {
    RecordingOwner owner;
    KivEditbox box(m_parent, kBoxId, &owner);
    RECT rc = {132, 112, 182, 137};
    HWND hWnd = box.Create(m_parent, rc, kBoxId);
    ASSERT_NE(hWnd, nullptr);
    // The whole style is compared, so an extra bit fails as well as a missing one. The value is
    // WS_CHILD, WS_VISIBLE, WS_BORDER, WS_TABSTOP, ES_NUMBER and ES_RIGHT together.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)), 0x50812002u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE,
              static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(GetDlgCtrlID(hWnd), kBoxId);
    EXPECT_EQ(TextOf(hWnd), "");
    RECT placed;
    GetWindowRect(hWnd, &placed);
    // GetWindowRect answers in screen coordinates, while Create took the parent's client
    // coordinates. The rectangle is converted as two points, its top left and bottom right
    // corners.
    MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 132);
    EXPECT_EQ(placed.top, 112);
    EXPECT_EQ(placed.right, 182);
    EXPECT_EQ(placed.bottom, 137);
    EXPECT_EQ(box.m_nMode, static_cast<int>(KivEditbox::ModeNone));

    // The window goes with its parent; the object outlives it.
    m_parent.DestroyWindow();
    // Destroying a parent destroys its children, and the box must drop its handle then rather than
    // keep one that no longer names its window.
    EXPECT_EQ(box.m_hWnd, nullptr);
}

TEST_F(KivEditboxTest, TypingIsCheckedClampedAndReported) {
    const int I = KivEditbox::ModeInteger;
    const int D = KivEditbox::ModeDecimal;
    const int N = KivEditbox::ModeNone;
    const UINT Space = WM_EDITBOX_SPACE, Enter = WM_EDITBOX_ENTER, Escape = WM_EDITBOX_ESCAPE;

    // Below the minimum, 5 in 10 to 99 stays while typing, as more digits may follow, and becomes
    // 10 on leaving. In face 0 to 5, End puts the caret behind the 0; the first 3 makes 03, which
    // reverts to a selected 0 and tells nothing, and the second 3 replaces that selection and is
    // told. A text that reverts at once is not reported, but one whose intermediate state was told
    // is followed by a report of the restored value: "" and then 768.
    const std::vector<BoxCase> cases = {
        {"height: 0 shows the minimum, selected", I, 1, 16320, 768, {SelectAll(), Type("0")},
         "1", Selected("1"), {"1"}, {}},
        {"height: 20000 shows the maximum, selected", I, 1, 16320, 768, {SelectAll(), Type("20000")},
         "16320", Selected("16320"), {"2", "20", "200", "2000", "16320"}, {}},
        {"height: cleared while typing stays empty and is reported", I, 1, 16320, 768,
         {SelectAll(), Type("\b")}, "", CaretAtEnd(""), {""}, {}},
        {"height: cleared, then leaving brings the last value back and tells it", I, 1, 16320, 768,
         {SelectAll(), Type("\b"), LoseFocus()}, "768", Selected("768"), {"", "768"}, {}},
        {"height: cleared, then Enter brings the last value back and tells it before its message", I, 1, 16320, 768,
         {SelectAll(), Type("\b"), Type("\r")}, "768", Selected("768"), {"", "768"}, {Enter}},
        {"height: Tab into the field and out again tells nothing", I, 1, 16320, 768,
         {Key(VK_TAB), LoseFocus()}, "768", {0, 0}, {}, {}},
        {"never set: an empty field left alone stays empty and tells nothing", I, 1, 16320, 0,
         {Key(VK_TAB), LoseFocus()}, "", {0, 0}, {}, {}, false},
        {"never set: typing into it is checked and told", I, 1, 16320, 0,
         {Type("0"), LoseFocus()}, "1", Selected("1"), {"1"}, {}, false},
        {"10 to 99: 5 stays while typing", I, 10, 99, 50, {SelectAll(), Type("5")},
         "5", CaretAtEnd("5"), {"5"}, {}},
        {"10 to 99: leaving with 5 shows 10 and tells it", I, 10, 99, 50, {SelectAll(), Type("5"), LoseFocus()},
         "10", Selected("10"), {"5", "10"}, {}},
        {"1 to 99: 0 shows 1 at once", I, 1, 99, 50, {SelectAll(), Type("0")},
         "1", Selected("1"), {"1"}, {}},
        {"face 0 to 5: 3 after the 0 reverts, 3 over the selection is taken", I, 0, 5, 0,
         {Key(VK_END), Type("3"), Type("3")}, "3", CaretAtEnd("3"), {"3"}, {}},
        {"face 0 to 2: 7 over the selection shows 2", I, 0, 2, 0, {SelectAll(), Type("7")},
         "2", Selected("2"), {"2"}, {}},
        {"leading zero, plus sign and blanks revert, which leaves the owner's value", I, 0, 500, 12,
         {SelectAll(), Paste("+7")}, "12", Selected("12"), {}, {}},
        {"'-' alone reverts when no negative number is possible", I, 0, 5, 4, {SelectAll(), Paste("-")},
         "4", Selected("4"), {}, {}},
        {"'-' alone stays when the range admits negatives", I, -5, 5, 4, {SelectAll(), Paste("-")},
         "-", CaretAtEnd("-"), {"-"}, {}},
        {"Space sends its message and inserts nothing", I, 0, 99, 42, {Key(VK_END), Type(" ")},
         "42", CaretAtEnd("42"), {}, {Space}},
        {"Enter and Escape send their messages and report nothing", I, 0, 99, 42, {Type("\r"), Type("\x1b")},
         "42", {0, 0}, {}, {Enter, Escape}},
        {"Shift, Home and arrows that leave the text as it was tell nothing", I, 0, 99, 42,
         {Key(VK_SHIFT), Key(VK_HOME), Key(VK_RIGHT)}, "42", {1, 1}, {}, {}},
        {"pasted text beyond the maximum is judged at the key release", I, 0, 99, 42,
         {Paste("9999")}, "99", Selected("99"), {"99"}, {}},
        {"text set from outside is neither checked nor reported", I, 0, 99, 42,
         {SetText("9999")}, "9999", {0, 0}, {}, {}},
        {"text set from outside is checked at the next key release", I, 0, 99, 42,
         {SetText("9999"), Key(VK_SHIFT)}, "99", Selected("99"), {"99"}, {}},
        {"text a spin step set is told at the arrow's release", I, 0, 99, 42,
         {SetText("43"), Key(VK_UP)}, "43", {0, 0}, {"43"}, {}},
        {"text set from outside is checked and told when the box is left", I, 0, 99, 42,
         {SetText("9999"), LoseFocus()}, "99", Selected("99"), {"99"}, {}},
        {"no checking: Space reaches the edit, whose digit filter drops it", N, 0, 0, 0, {Type("1 2")},
         "12", CaretAtEnd("12"), {"1", "12"}, {}},
        {"no checking: leaving changes nothing", N, 0, 0, 0, {Paste("abc"), LoseFocus()},
         "abc", CaretAtEnd("abc"), {"abc"}, {}},
        {"no checking: text pasted without a key release is told when the box is left", N, 0, 0, 0,
         {SetText("7"), LoseFocus()}, "7", {0, 0}, {"7"}, {}},
        {"decimal -5 to 5: '-', '-.' and '.' stay while typing", D, -5, 5, 2,
         {SelectAll(), Paste("-"), Paste("."), SelectAll(), Paste(".")}, ".", CaretAtEnd("."),
         {"-", "-.", "."}, {}},
        {"decimal: -1.5 is accepted at every step", D, -5, 5, 2,
         {SelectAll(), Paste("-"), Type("1"), Paste("."), Type("5")}, "-1.5", CaretAtEnd("-1.5"),
         {"-", "-1", "-1.", "-1.5"}, {}},
        {"decimal: 1-.5 reverts to the previous value", D, -5, 5, 2, {SelectAll(), Paste("1-.5")},
         "2.000", Selected("2.000"), {}, {}},
        {"decimal: 1..5 reverts to the previous value", D, -5, 5, 2, {SelectAll(), Paste("1..5")},
         "2.000", Selected("2.000"), {}, {}},
        {"decimal: leaving with '.' reverts and tells it", D, -5, 5, 2, {SelectAll(), Paste("."), LoseFocus()},
         "2.000", Selected("2.000"), {".", "2.000"}, {}},
        {"decimal: 7 shows the maximum", D, -5, 5, 2, {SelectAll(), Type("7")},
         "5.000", Selected("5.000"), {"5.000"}, {}},
        {"decimal: Space sends its message", D, -5, 5, 2, {Type(" ")}, "2.000", {0, 0}, {}, {Space}},
    };

    int row = 0;
    for (const BoxCase& c : cases) {
        // Names the row in any failure below, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        // Declared before the box, which is given its address, and so destroyed after it.
        RecordingOwner owner;
        KivEditbox box(m_parent, kBoxId, &owner);
        // Eight places below one another, used in turn: row 3 spans 100 to 125, and row 8 is back
        // at 10. Reuse is possible because each row destroys its window at the end.
        RECT rc = {10, 10 + 30 * (row % 8), 110, 35 + 30 * (row % 8)};
        ++row;
        ASSERT_NE(box.Create(m_parent, rc, kBoxId), nullptr);
        box.m_nMode = c.mode;
        if (c.mode == KivEditbox::ModeDecimal) {
            // The limits go in before the value, because the setter clamps to whatever limits it
            // finds.
            box.m_dMin = c.min;
            box.m_dMax = c.max;
            if (c.setInitial)
                box.SetDoubleValue(c.initial);
        } else if (c.mode == KivEditbox::ModeInteger) {
            box.m_nMin = static_cast<int>(c.min);
            box.m_nMax = static_cast<int>(c.max);
            if (c.setInitial)
                box.SetIntValue(static_cast<int>(c.initial));
        }
        // Drops messages from the setup. The owner's list is not cleared, so a setter that
        // reported its own value would fail the row.
        m_parent.m_received.clear();

        for (const Step& step : c.steps)
            Perform(box, step);

        EXPECT_EQ(TextOf(box), c.text);
        EXPECT_EQ(SelectionOf(box), c.selection);
        std::vector<std::string> told;
        for (const auto& call : owner.m_told) {
            // One owner could serve several boxes, so each report must carry the id of the box it
            // came from.
            EXPECT_EQ(call.first, kBoxId);
            told.push_back(call.second);
        }
        // Whole lists are compared, so a repeated, missing or reordered report fails even when the
        // final text is right.
        EXPECT_EQ(told, c.told);
        std::vector<UINT> sent;
        for (const auto& message : m_parent.m_received) {
            // The box's messages carry its control id in wParam.
            EXPECT_EQ(message.second, static_cast<WPARAM>(kBoxId));
            sent.push_back(message.first);
        }
        EXPECT_EQ(sent, c.sent);
        // The window goes while its box object and owner still exist, so its last messages find
        // both alive.
        box.DestroyWindow();
    }
}

TEST_F(KivEditboxTest, SettersClampAndFormat) {
    // Without an owner there is nobody to tell; setting and checking values must still work. The
    // mode stays at ModeNone until near the end, so the setters clamp and format without depending
    // on it.
    KivEditbox box(m_parent, kBoxId, nullptr);
    RECT rc = {0, 0, 100, 25};
    ASSERT_NE(box.Create(m_parent, rc, kBoxId), nullptr);
    box.m_nMin = 1;
    box.m_nMax = 16320;
    box.SetIntValue(768);
    EXPECT_EQ(TextOf(box), "768");
    box.SetIntValue(0);
    EXPECT_EQ(TextOf(box), "1");
    box.SetIntValue(20000);
    EXPECT_EQ(TextOf(box), "16320");

    // Decimal limits are fields of their own; the integer limits set above play no part in
    // SetDoubleValue.
    box.m_dMin = -5.0;
    box.m_dMax = 5.0;
    box.SetDoubleValue(2);
    EXPECT_EQ(TextOf(box), "2.000");
    box.SetDoubleValue(-9.5);
    EXPECT_EQ(TextOf(box), "-5.000");
    // Three decimals, rounded rather than cut: 0.0626 becomes 0.063, not 0.062.
    box.SetDoubleValue(0.0626);
    EXPECT_EQ(TextOf(box), "0.063");

    // A minimum above the maximum is not refused: the maximum wins.
    box.m_nMin = 10;
    // The order of clamping shows here: 7 is raised to 10 by the minimum and then lowered to 5 by
    // the maximum. The other way round would end at 10.
    box.m_nMax = 5;
    box.SetIntValue(7);
    EXPECT_EQ(TextOf(box), "5");
    box.m_nMode = KivEditbox::ModeInteger;
    // Puts text in behind the setter's back, so that ValidateInt does the clamping this time; 3
    // ends at 5 as well.
    SetWindowTextA(box, "3");
    box.ValidateInt(false);
    EXPECT_EQ(TextOf(box), "5");
}

TEST_F(KivEditboxTest, OnlyTheFirstThirtyCharactersAreJudged) {
    KivEditbox box(m_parent, kBoxId, nullptr);
    RECT rc = {0, 0, 300, 25};
    ASSERT_NE(box.Create(m_parent, rc, kBoxId), nullptr);
    box.m_nMode = KivEditbox::ModeDecimal;
    box.m_dMin = 0.0;
    box.m_dMax = 5.0;
    box.SetDoubleValue(1.0);
    // 30 characters of a good number, then junk that is never looked at.
    const std::string text = "1." + std::string(28, '5') + "x";
    // The text has 31 characters: "1.", 28 fives and the x. The judged part is about 1.56, inside
    // 0 to 5.
    SetWindowTextA(box, text.c_str());
    box.ValidateDouble(false);
    // The text stays as it is, x included. Had the x been judged, the text would be no number and
    // the box would go back to 1.000.
    EXPECT_EQ(TextOf(box), text);
}

}  // namespace
