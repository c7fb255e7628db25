// The main dialog in-process on a real window made from template 129: its
// handlers, layout and display states, checked where the driver of the real
// program cannot reach (notification records, the quit message, exact rectangles).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <richedit.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chooser_answers.h"
#include "main_dlg.h"
#include "main_dlg_fixture.h"
#include "resource.h"

namespace {

// These tests drive the main dialog on a real window and check its controls, settings and log
// after each action. A test calls Open, which writes settings to the registry and creates the
// window, then sends messages or calls handlers through m_dlg and reads the result from the
// controls or from m_Settings. The fixture holds one window and one object at a time, so tests
// that loop over fonts call TearDown before the next Open. The conversion test also shares three
// namespace-scope variables with a window procedure laid over the log control.
const std::string kDejaVuSans = QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf";
const std::string kMicroHei = QUILLOR_SYSTEM_FONT_DIR "/truetype/wqy/wqy-microhei.ttc";
const std::string kThreeFaces = QUILLOR_FIXTURE_DIR "/three-faces.ttc";
// Serves twice: as a font that fails to open, and as a tripwire put into the settings after a good
// load, so that an unwanted reopen shows up as a failure.
const char kMissing[] = "Z:\\no\\such\\font.ttf";
const char kOpenFailed[] =
    "Error reading font - the font file could not ... be opened or read, or simply that it is broken...";

using quillor_test::kSettingsKey;

// The initialiser runs before main, so the environment is registered before the first test starts.
// GoogleTest takes ownership of the object and deletes it; nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new quillor_test::WindowEnvironment);

// The dialog as the modal run creates it, but modeless, so the test keeps the thread.
class MainDialog : public quillor_test::MainDialogTest {
protected:
    // A spin step as the up-down control reports it; the result is the dialog's answer.
    LRESULT Step(int spinId, int position, int delta) {
        // The record is filled by hand and sent straight to the dialog, so the spin control itself
        // takes no part: position and delta may be values that it would not report, and its own
        // position stays as it was.
        NMUPDOWN step = {};
        step.hdr.hwndFrom = Item(spinId);
        step.hdr.idFrom = static_cast<UINT_PTR>(spinId);
        step.hdr.code = UDN_DELTAPOS;
        step.iPos = position;
        step.iDelta = delta;
        ::SendMessageA(m_window, WM_NOTIFY, static_cast<WPARAM>(spinId), reinterpret_cast<LPARAM>(&step));
        // A dialog procedure returns only whether it handled a notification, so the return value
        // of SendMessage is not the answer. The handler's result is kept in the DWLP_MSGRESULT
        // slot.
        return ::GetWindowLongPtrA(m_window, DWLP_MSGRESULT);
    }

    // Sends the keys directly to the control, past the dialog manager. No TranslateMessage runs
    // here, so a key that should produce text needs its character passed in; zero means that no
    // WM_CHAR is sent. In the key-up's lParam the two top bits mark a key that was down and is now
    // released, and the low 1 is the repeat count.
    void Key(int id, UINT virtualKey, char character = 0) {
        HWND box = Item(id);
        ::SendMessageA(box, WM_KEYDOWN, virtualKey, 1);
        if (character != 0) {
            ::SendMessageA(box, WM_CHAR, static_cast<unsigned char>(character), 1);
        }
        ::SendMessageA(box, WM_KEYUP, virtualKey, 0xC0000001);
    }

    // Tab as the keyboard gives it: the dialog manager takes the key-down and
    // moves the focus; the key-up reaches the control that has the focus then.
    void PressTab() {
        MSG down = {};
        // IsDialogMessage acts only on messages for the dialog or one of its children, so some
        // control must already have the focus when this is called.
        down.hwnd = ::GetFocus();
        down.message = WM_KEYDOWN;
        down.wParam = VK_TAB;
        down.lParam = 1;
        // The focus moves inside this call, which is why GetFocus is asked again for the key-up
        // instead of reusing down.hwnd.
        ASSERT_TRUE(::IsDialogMessageA(m_window, &down));
        ::SendMessageA(::GetFocus(), WM_KEYUP, VK_TAB, 0xC0000001);
    }

    // Runs the dialog's loop until nothing is left, as the modal loop would after a command.
    void Pump() {
        MSG msg;
        // The bound ends the loop even if handling one message keeps queueing another, so a test
        // fails in its checks instead of hanging.
        for (int i = 0; i < 10000 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (!::IsDialogMessageA(m_window, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }

    // GetWindowRect answers in screen coordinates. Mapping both corners as two points turns them
    // into client coordinates of the dialog, the ones its layout is expressed in.
    RECT ChildRect(HWND child) const {
        RECT rect = {};
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

// Uses EXPECT for each edge, so one failure still reports the other three.
void ExpectRect(const RECT& actual, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(actual.left, left);
    EXPECT_EQ(actual.top, top);
    EXPECT_EQ(actual.right, right);
    EXPECT_EQ(actual.bottom, bottom);
}

TEST_F(MainDialog, InitialisationCreatesTheFieldsAndWiresTheSpinControls) {
    Open(kDejaVuSans);
    EXPECT_EQ(m_dlg->m_EditButton, Item(IDC_EDIT_FONT));
    EXPECT_EQ(m_dlg->m_GoButton, Item(IDC_GO));
    EXPECT_EQ(m_dlg->m_HeightLabel, Item(IDC_HEIGHT_LABEL));
    EXPECT_EQ(m_dlg->m_Log.m_hWnd, Item(IDC_LOG));
    // The control's own limit, 32767 characters, would drop the messages of a third long conversion.
    EXPECT_GE(::SendMessageA(Item(IDC_LOG), EM_GETLIMITTEXT, 0, 0), 1 << 24);

    // A stock object belongs to the system: it is only compared below and must not be deleted.
    HFONT guiFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    struct Field {
        int Id;
        int SpinId;
        RECT Rect;
    } fields[] = {{IDC_FACE_INDEX_EDIT, IDC_FACE_INDEX_SPIN, {104, 88, 152, 113}},
                  {IDC_HEIGHT_EDIT, IDC_HEIGHT_SPIN, {132, 112, 182, 137}}};
    // The rectangles hold for base units of 6 by 13; with the dialog's own they scale.
    RECT units = {0, 0, 4, 8};
    ::MapDialogRect(m_window, &units);
    // A dialog base unit is 4 horizontal or 8 vertical dialog units wide, so mapping {0, 0, 4, 8}
    // has left the base width in units.right and the base height in units.bottom.
    for (const Field& field : fields) {
        SCOPED_TRACE("field " + std::to_string(field.Id));
        HWND box = Item(field.Id);
        ASSERT_NE(box, nullptr);
        // For example, with base units of 8 by 16 a left edge of 104 becomes 104 * 8 / 6, rounded
        // to 139, and a top of 88 becomes 88 * 16 / 13, rounded to 108. Each edge is scaled by
        // itself, not derived from a width, so rounding agrees with the expected values edge by
        // edge.
        ExpectRect(ChildRect(box), ::MulDiv(field.Rect.left, units.right, 6), ::MulDiv(field.Rect.top, units.bottom, 13),
                   ::MulDiv(field.Rect.right, units.right, 6), ::MulDiv(field.Rect.bottom, units.bottom, 13));
        // Between its label, which it leaves whole, and its spin control.
        const RECT label = ChildRect(::GetWindow(box, GW_HWNDPREV));
        // The label was found as the window just before the box in sibling order, so this also
        // depends on the field being inserted right behind its label.
        const RECT spin = ChildRect(Item(field.SpinId));
        EXPECT_GT(ChildRect(box).left, label.right);
        // A few pixels are allowed either way, since the field and the spin control reach their
        // places by separate rounding.
        EXPECT_LE(std::abs(ChildRect(box).right - spin.left), 3);
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageA(box, WM_GETFONT, 0, 0)), guiFont);
        EXPECT_EQ(reinterpret_cast<HWND>(::SendMessageA(Item(field.SpinId), UDM_GETBUDDY, 0, 0)), box);
        // IsWindowVisible is false for a child whose parent is hidden, so the box's answer counts
        // only when the dialog itself is visible.
        EXPECT_TRUE(::IsWindowVisible(box) || !::IsWindowVisible(m_window));
    }
    // Both start at -1, outside the expected range, so a message that writes nothing cannot pass
    // as a result.
    int low = -1, high = -1;
    ::SendMessageA(Item(IDC_HEIGHT_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                   reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    // The height is in 1/64 point, so 16320 is 255 points. The spin control and the edit box each
    // hold the range, and both must agree.
    EXPECT_EQ(high, 16320);
    EXPECT_EQ(m_dlg->m_HeightEdit->m_nMin, 1);
    EXPECT_EQ(m_dlg->m_HeightEdit->m_nMax, 16320);

    // The icons: 32 by 32 large, 16 by 16 small (as this display's metrics say).
    struct Icon {
        WPARAM Kind;
        int Size;
    } icons[] = {{ICON_BIG, ::GetSystemMetrics(SM_CXICON)}, {ICON_SMALL, ::GetSystemMetrics(SM_CXSMICON)}};
    // The handles are copied out because the dialog can no longer be asked for them once it is
    // destroyed.
    std::vector<HICON> shown;
    for (const Icon& icon : icons) {
        HICON handle = reinterpret_cast<HICON>(::SendMessageA(m_window, WM_GETICON, icon.Kind, 0));
        ASSERT_NE(handle, nullptr);
        shown.push_back(handle);
        // GetIconInfo creates new bitmaps that the caller must delete. A monochrome icon has no
        // colour bitmap, hence the fallback to the mask when measuring.
        ICONINFO info = {};
        ASSERT_TRUE(::GetIconInfo(handle, &info));
        BITMAP bitmap = {};
        ::GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, icon.Size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }

    // The icons go with the dialog: window first, then the object.
    TearDown();
    // TearDown was called early and will be called again by GoogleTest; that works because it
    // clears m_window and m_dlg. GetIconInfo serves as the probe here, as it fails for a handle
    // whose icon has been destroyed.
    for (HICON handle : shown) {
        ICONINFO info = {};
        EXPECT_FALSE(::GetIconInfo(handle, &info)) << "icon " << handle << " outlived the dialog";
    }
}

TEST_F(MainDialog, ShowsTheNamesAndFaceRangeOfEachFont) {
    struct Case {
        std::string Path;
        DWORD FaceIndex;
        const char* Family;
        const char* Style;
        // The highest valid index, one less than the number of faces: 0 for a file with a single
        // face, 2 for the collection of three.
        int LastFace;
    } cases[] = {
        {kDejaVuSans, 0, "DejaVu Sans", "Book", 0},
        {kMicroHei, 1, "WenQuanYi Micro Hei Mono", "Regular", 1},
        {kThreeFaces, 2, "Quillor Collection", "Third", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path + " face " + std::to_string(c.FaceIndex));
        Open(c.Path, c.FaceIndex, 768);
        EXPECT_EQ(Text(IDC_FONT_PATH), c.Path);
        EXPECT_EQ(m_dlg->m_Settings.LoadedFaceIndex, static_cast<int>(c.FaceIndex));
        EXPECT_EQ(Text(IDC_FAMILY_NAME), c.Family);
        EXPECT_EQ(Text(IDC_STYLE_NAME), c.Style);
        int low = -1, high = -1;
        ::SendMessageA(Item(IDC_FACE_INDEX_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                       reinterpret_cast<LPARAM>(&high));
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, c.LastFace);
        EXPECT_EQ(m_dlg->m_FaceIndexEdit->m_nMode, KivEditbox::ModeInteger);
        EXPECT_EQ(m_dlg->m_FaceIndexEdit->m_nMax, c.LastFace);
        EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), std::to_string(c.FaceIndex));
        EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "768");
        EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 12.000 points)");
        // Open replaces the dialog object at once, so the previous window must be gone first;
        // otherwise it would outlive the object behind it.
        TearDown();
    }
}

TEST_F(MainDialog, AFaceThatStopsOpeningTurnsTheDisplayInvalidButKeepsTheFields) {
    Open(kDejaVuSans, 0, 1000);
    // Only the setting in memory changes. LoadFont and UpdateFontInfo are then called by hand, in
    // that order, because the display shows the outcome of the last load.
    m_dlg->m_Settings.FontPath = kMissing;
    m_dlg->LoadFont();
    m_dlg->UpdateFontInfo();
    EXPECT_EQ(Text(IDC_FONT_PATH), kMissing);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "<INVALID>");
    EXPECT_EQ(Text(IDC_STYLE_NAME), "<INVALID>");
    // Reads the style bit instead of calling IsWindowVisible, which would also depend on whether
    // the dialog is shown.
    EXPECT_FALSE(::GetWindowLongA(Item(IDC_FACE_INDEX_SPIN), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(::GetWindowLongA(Item(IDC_HEIGHT_SPIN), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::GetWindowLongA(Item(IDC_FACE_INDEX_EDIT), GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(::GetWindowLongA(Item(IDC_HEIGHT_EDIT), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), "0");
    EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "1000");
    // 1000 / 64 is 15.625: the label follows the height even while no face is open.
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 15.625 points)");
    EXPECT_EQ(m_dlg->m_Settings.LoadedFaceIndex, 0) << "the last face that did open";
    // Each message the core logs ends its own line.
    const std::string line = std::string(kOpenFailed) + "\r\n";
    EXPECT_EQ(Text(IDC_LOG), line);
    // A second failure appends to the log and leaves the first line in place, so the same text
    // stands there twice.
    m_dlg->LoadFont();
    EXPECT_EQ(Text(IDC_LOG), line + line);
}

TEST_F(MainDialog, FaceIndexStepsReopenOnlyForANewIndexWithinRange) {
    Open(kMicroHei);
    // Any reopen from here on fails visibly: the path no longer names a font.
    m_dlg->m_Settings.FontPath = kMissing;
    struct Case {
        // The requested index is position plus delta, and the last face is 1. The sums are 2 and
        // -1, both out of range, then 0 and 0, which is the index already in use.
        int Position, Delta;
    } unchanged[] = {{1, 1}, {0, -1}, {1, -1}, {-1, 1}};
    for (const Case& c : unchanged) {
        SCOPED_TRACE("step " + std::to_string(c.Position) + " by " + std::to_string(c.Delta));
        EXPECT_EQ(Step(IDC_FACE_INDEX_SPIN, c.Position, c.Delta), 0);
        EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei");
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 0);
    }
    // With a path that opens again, 0 + 1 gives face 1, which is in range and new, so the reopen
    // must now happen and succeed.
    m_dlg->m_Settings.FontPath = kMicroHei;
    EXPECT_EQ(Step(IDC_FACE_INDEX_SPIN, 0, 1), 0);
    EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 1);
    EXPECT_EQ(m_dlg->m_Settings.LoadedFaceIndex, 1);
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "WenQuanYi Micro Hei Mono");
}

TEST_F(MainDialog, HeightStepsWithinRangeChangeTheHeightAndLabelOnly) {
    Open(kDejaVuSans);
    // A reopen would now fail and turn the family name into "<INVALID>", which the check after the
    // loop would catch.
    m_dlg->m_Settings.FontPath = kMissing;
    struct Case {
        // The rows build on each other. 768 + 1 gives 769, and 769 / 64 is shown as 12.016. 16321
        // and 0 lie outside 1 to 16320, so the two rows after it still expect 769. The position
        // comes from the record and not from the stored height, so 2 - 1 then gives 1 directly.
        int Position, Delta, Height;
        const char* Label;
    } cases[] = {
        {768, 1, 769, "(i.e. 12.016 points)"},
        {16320, 1, 769, "(i.e. 12.016 points)"},
        {1, -1, 769, "(i.e. 12.016 points)"},
        {2, -1, 1, "(i.e. 0.016 points)"},
        {16319, 1, 16320, "(i.e. 255.000 points)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.Position) + " by " + std::to_string(c.Delta));
        EXPECT_EQ(Step(IDC_HEIGHT_SPIN, c.Position, c.Delta), 0);
        EXPECT_EQ(m_dlg->m_Settings.Height, c.Height);
        EXPECT_EQ(Text(IDC_HEIGHT_LABEL), c.Label);
    }
    EXPECT_EQ(Text(IDC_FAMILY_NAME), "DejaVu Sans") << "no face is reopened for a height";
}

TEST_F(MainDialog, AClearedHeightFieldMeansHeightZeroUntilTheFieldIsLeft) {
    Open(kDejaVuSans);
    ::ShowWindow(m_window, SW_SHOW);
    ::SetFocus(Item(IDC_HEIGHT_EDIT));
    ::SendMessageA(Item(IDC_HEIGHT_EDIT), EM_SETSEL, 0, -1);
    // The whole text was selected beforehand, so one backspace empties the field.
    Key(IDC_HEIGHT_EDIT, VK_BACK, '\b');
    EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "");
    // Zero lies below the minimum of 1 that the steps keep to; an empty field reaches the settings
    // all the same, until the focus leaves.
    EXPECT_EQ(m_dlg->m_Settings.Height, 0);
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 0.000 points)");

    // A click on "Go" takes the focus before it converts: the field shows the
    // last accepted height again, and the dialog holds that height.
    ::SetFocus(Item(IDC_GO));
    // SetFocus delivers the loss of focus before it returns, so the field, the setting and the
    // label can be checked at once without pumping messages.
    EXPECT_EQ(Text(IDC_HEIGHT_EDIT), "768");
    EXPECT_EQ(m_dlg->m_Settings.Height, 768);
    EXPECT_EQ(Text(IDC_HEIGHT_LABEL), "(i.e. 12.000 points)");
}

TEST_F(MainDialog, TabGoesFromEachLabelToItsFieldAndChangesNothing) {
    struct Case {
        std::string Path;
        const char* FaceText;
        const char* HeightText;
        // The value is -1 while no face has been opened, although FaceIndex keeps the requested 2.
        int LoadedFaceIndex;
    } cases[] = {
        // The first-run state: the face does not open, the fields are empty.
        {kMissing, "", "", -1},
        {kThreeFaces, "2", "1000", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        Open(c.Path, 2, 1000);
        ::ShowWindow(m_window, SW_SHOW);
        // The log is compared with this copy and not with an empty text, because the missing font
        // may already have logged its failure.
        const std::string logBefore = Text(IDC_LOG);  // what the start-up load said
        struct Field {
            int Id;
            const char* Label;
        } fields[] = {{IDC_FACE_INDEX_EDIT, "Font face index:"}, {IDC_HEIGHT_EDIT, "Font height (1/64 point):"}};
        // The dialog manager follows sibling order when it moves the focus, so a field must come
        // directly after its own label. Reading the label's text shows that the two fields were
        // not swapped.
        for (const Field& field : fields) {
            char label[64] = {};
            ::GetWindowTextA(::GetWindow(Item(field.Id), GW_HWNDPREV), label, sizeof label);
            EXPECT_STREQ(label, field.Label);
        }

        ::SetFocus(Item(IDC_EDIT_FONT));
        std::vector<int> order;
        // Starting from "Edit", four presses walk through both fields, "Go" and the log; a field
        // inserted at the wrong place would change this order.
        for (int i = 0; i < 4; ++i) {
            PressTab();
            order.push_back(::GetDlgCtrlID(::GetFocus()));
        }
        EXPECT_EQ(order, (std::vector<int>{IDC_FACE_INDEX_EDIT, IDC_HEIGHT_EDIT, IDC_GO, IDC_LOG}));

        // Each field received the key-up of the Tab that brought the focus to it. That must not
        // count as an edit: the empty fields would otherwise overwrite the stored 2 and 1000, and
        // the filled ones could trigger a reopen.
        EXPECT_EQ(Text(IDC_FACE_INDEX_EDIT), c.FaceText);
        EXPECT_EQ(Text(IDC_HEIGHT_EDIT), c.HeightText);
        EXPECT_EQ(m_dlg->m_Settings.FaceIndex, 2);
        EXPECT_EQ(m_dlg->m_Settings.Height, 1000);
        EXPECT_EQ(m_dlg->m_Settings.LoadedFaceIndex, c.LoadedFaceIndex);
        EXPECT_EQ(Text(IDC_LOG), logBefore) << "no face was opened again";
        TearDown();
    }
}

// Mouse or keyboard input for "Edit" as it waits in the queue.
struct Input {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};
// A window procedure gets no pointer to the test, so the target, the pending input and the
// procedure beneath are kept at namespace scope.
HWND g_inputTarget = nullptr;
// Posts instead of sending, so the input waits in the queue as real input does while the thread is
// busy.
void PostInput(const std::vector<Input>& input) {
    for (const Input& message : input) {
        ::PostMessageA(g_inputTarget, message.Message, message.WParam, message.LParam);
    }
}

// Sits on top of the log panel: the first text the conversion adds posts the
// input of a person who clicks or types while the dialog does not react.
std::vector<Input> g_inputDuringConversion;
WNDPROC g_beneathInputSpy = nullptr;
LRESULT CALLBACK InputDuringConversion(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == EM_REPLACESEL) {
        PostInput(g_inputDuringConversion);
        // Clearing makes the input go out only once, however many lines the conversion logs. The
        // test also reads the empty list as proof that this point was reached.
        g_inputDuringConversion.clear();
    }
    // Each message, including the one just acted on, goes on to the procedure beneath, so the log
    // still works and receives its text.
    return ::CallWindowProcA(g_beneathInputSpy, hWnd, uMsg, wParam, lParam);
}

TEST_F(MainDialog, ClicksAndKeysMadeDuringAConversionAreDropped) {
    Open(kDejaVuSans);
    ::ShowWindow(m_window, SW_SHOW);
    HWND edit = Item(IDC_EDIT_FONT);
    g_inputTarget = edit;
    // Takes the place of the log's window procedure and keeps the old one for forwarding. The test
    // puts it back at the end, before the window is destroyed.
    g_beneathInputSpy = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(Item(IDC_LOG), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InputDuringConversion)));
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    const std::string output = std::string(temp) + "quillor-input-during-conversion.bmf";

    struct Case {
        const char* Name;
        std::vector<Input> Input;
    } cases[] = {
        {"a click on Edit", {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)}, {WM_LBUTTONUP, 0, MAKELPARAM(5, 5)}}},
        {"Space on Edit", {{WM_KEYDOWN, VK_SPACE, 1}, {WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            ::DeleteFileA(output.c_str());
            // The one answer is the output path that "Go" asks for, so a count of 1 afterwards
            // means that no further chooser came up. The inner block ends the life of this object
            // before the next one is made.
            quillor_test::ChooserAnswers answers({output});
            g_inputDuringConversion = c.Input;
            ::SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(IDC_GO, BN_CLICKED), reinterpret_cast<LPARAM>(Item(IDC_GO)));
            EXPECT_TRUE(g_inputDuringConversion.empty()) << "the conversion logged nothing";
            // "Edit" must be usable again once the command returns. SendMessage is synchronous, so
            // the conversion is over by now.
            EXPECT_TRUE(::IsWindowEnabled(edit));
            // Any input still queued would reach "Edit" here, when it is enabled again, and open a
            // chooser.
            Pump();
            EXPECT_EQ(answers.Shown(), 1) << "the input made during the conversion opened the font chooser afterwards";
        }
        // The same input made now reaches "Edit", whose chooser comes up (and is cancelled).
        quillor_test::ChooserAnswers answers({});
        // The counter-check: without it the test would also pass if the posted input were unable
        // to press the button at all.
        PostInput(c.Input);
        Pump();
        EXPECT_EQ(answers.Shown(), 1);
    }
    EXPECT_NE(Text(IDC_LOG).find("Done converting font.\r\n"), std::string::npos);
    ::SetWindowLongPtrA(Item(IDC_LOG), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_beneathInputSpy));
    ::DeleteFileA(output.c_str());
}

TEST_F(MainDialog, GoButtonAndLogPanelFollowTheClientSize) {
    Open(kDejaVuSans);
    // Pixels for base units of 6 by 13, scaled with the dialog's own as the fields are.
    RECT units = {0, 0, 4, 8};
    ::MapDialogRect(m_window, &units);
    // With a base width of 8, x(100) is 800 / 6, rounded to 133; with a base height of 16, y(145)
    // is 2320 / 13, rounded to 178.
    const auto x = [&](int pixels) { return static_cast<LONG>(::MulDiv(pixels, units.right, 6)); };
    const auto y = [&](int pixels) { return static_cast<LONG>(::MulDiv(pixels, units.bottom, 13)); };
    struct Case {
        int Width, Height;
    } cases[] = {{700, 500}, {520, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        // The sizes in the table are client sizes. AdjustWindowRectEx adds the frame and caption,
        // since SetWindowPos takes the size of the whole window.
        RECT frame = {0, 0, c.Width, c.Height};
        ::AdjustWindowRectEx(&frame, ::GetWindowLongA(m_window, GWL_STYLE), FALSE, 0);
        ::SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                       SWP_NOZORDER | SWP_NOMOVE);
        RECT client = {};
        ::GetClientRect(m_window, &client);
        ASSERT_EQ(client.right, c.Width);
        // "Go" keeps its distance from the right edge and its fixed top. At base units of 6 by 13
        // and a client width of 700 it spans 600 to 690 across and 145 to 168 down.
        ExpectRect(ChildRect(Item(IDC_GO)), client.right - x(100), y(145), client.right - x(100) + x(90),
                   y(145) + y(23));
        RECT log = ChildRect(Item(IDC_LOG));
        EXPECT_EQ(log.left, x(10));
        EXPECT_EQ(log.top, y(180));
        // The log fills what is left, with 10 pixels free at the sides and the bottom: a client
        // area of 700 by 500 gives 680 by 310 at base units of 6 by 13. The floor of zero keeps a
        // tiny window from asking for a negative size.
        EXPECT_EQ(log.right - log.left, std::max<LONG>(client.right - x(20), 0));
        EXPECT_EQ(log.bottom - log.top, std::max<LONG>(client.bottom - y(190), 0));
    }
}

// Dragged smaller, the window stops at a client area of 340 by 150 dialog
// units, where the rows, "Go" and a few lines of the log still show.
TEST_F(MainDialog, TheWindowHasAMinimumSizeThatKeepsEveryControlInView) {
    Open(kDejaVuSans);
    RECT minimum = {0, 0, 340, 150};
    ::MapDialogRect(m_window, &minimum);
    MINMAXINFO limits = {};
    ::SendMessageA(m_window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame = minimum;
    ::AdjustWindowRectEx(&frame, ::GetWindowLongA(m_window, GWL_STYLE), FALSE, ::GetWindowLongA(m_window, GWL_EXSTYLE));
    // The limit applies to the whole window, so the expected value includes the frame, computed
    // from the window's actual styles.
    EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);

    // At that size nothing is outside the client area and the log has room for lines.
    ::SetWindowPos(m_window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOMOVE);
    RECT client = {};
    ::GetClientRect(m_window, &client);
    // These are the controls that reach furthest right or down, and both edges of each are
    // compared with the client area.
    for (int id : {IDC_GO, IDC_LOG, IDC_HEIGHT_LABEL, IDC_HEIGHT_EDIT}) {
        const RECT rect = ChildRect(Item(id));
        EXPECT_LE(rect.right, client.right) << id;
        EXPECT_LE(rect.bottom, client.bottom) << id;
    }
    const RECT log = ChildRect(Item(IDC_LOG));
    // At base units of 6 by 13 the minimum client height is 150 * 13 / 8, rounded to 244. The log
    // starts at 180 and ends 10 above the bottom, which leaves 54 pixels against the 39 required.
    EXPECT_GT(log.bottom - log.top, 3 * 13) << "room for three lines";
    EXPECT_GE(ChildRect(Item(IDC_GO)).top, ChildRect(Item(IDC_HEIGHT_EDIT)).bottom);
}

// A path longer than its line shows its end, the file's name.
TEST_F(MainDialog, ALongFontPathShowsItsEnd) {
    Open(kDejaVuSans);
    // The style shortens only what is drawn, so the check is on the style bit, and the control's
    // text can still be compared with the full path.
    EXPECT_TRUE(::GetWindowLongA(Item(IDC_FONT_PATH), GWL_STYLE) & SS_PATHELLIPSIS);
    EXPECT_EQ(Text(IDC_FONT_PATH), kDejaVuSans) << "the text itself is whole";
}

TEST_F(MainDialog, CloseSavesAndPostsTheQuitMessageWhileCancelDoesNothing) {
    Open(kDejaVuSans, 0, 768);
    // Open stored 768, so a 999 in the registry at the end can only come from the save on closing.
    m_dlg->m_Settings.Height = 999;

    ::SendMessageA(m_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    MSG msg;
    // Looks without removing, so this check does not disturb the queue.
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_TRUE(::IsWindow(m_window));

    ::SendMessageA(m_window, WM_CLOSE, 0, 0);
    EXPECT_EQ(::GetWindowLongPtrA(m_window, DWLP_MSGRESULT), 0);
    EXPECT_TRUE(::IsWindow(m_window)) << "the modal loop, not the handler, takes the window down";
    // Takes the quit message out of the queue. Left there, it would be met by a later message loop
    // on the same thread.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The size goes in as the buffer's capacity and comes back as the number of bytes stored.
    DWORD height = 0, size = sizeof height;
    EXPECT_EQ(::RegQueryValueExA(key, "Height", nullptr, nullptr, reinterpret_cast<BYTE*>(&height), &size),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(height, 999u);
}

}  // namespace
