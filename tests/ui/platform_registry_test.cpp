// The registry key owner against the test prefix's real HKEY_CURRENT_USER, and
// the file chooser's flags and run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <windows.h>

#include "atl_lite.h"

namespace {

// Runs CRegKey through creating, writing, reading back and moving on one scratch key, which the
// fixture deletes around each test so that no value carries over to the next. The chooser tests
// first check the OPENFILENAME fields that CFileDialog fills in without showing a dialog. The last
// test shows real dialogs: DoModal blocks its caller, so a second thread finds the dialog window
// and answers it.
const char kTestKey[] = "Software\\Quillor.Tests\\RegKey";

class RegKeyTest : public ::testing::Test {
protected:
    // Deleting before the test as well clears what an interrupted run left behind; the result is
    // ignored because the key is normally absent.
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
};

TEST_F(RegKeyTest, MissingKeyIsNotFoundAndCreateMakesIt) {
    CRegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kTestKey, KEY_READ), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.m_hKey, nullptr);
    DWORD disposition = 0;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                         nullptr, &disposition),
              ERROR_SUCCESS);
    // This disposition proves that Create made the key rather than opened an existing one.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(key.Close(), ERROR_SUCCESS);
    EXPECT_EQ(key.m_hKey, nullptr);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, kTestKey, KEY_READ), ERROR_SUCCESS);
}

TEST_F(RegKeyTest, StringsAndNumbersRoundTrip) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
    EXPECT_EQ(key.SetStringValue("Text", "C:\\Fonts\\a b.ttf"), ERROR_SUCCESS);
    // -5 is stored as 0xFFFFFFFB and must come back with all 32 bits intact.
    EXPECT_EQ(key.SetDWORDValue("Number", static_cast<DWORD>(-5)), ERROR_SUCCESS);

    char text[260];
    // The non-zero fill means that the terminator found below was written by the query.
    std::memset(text, 0x5a, sizeof text);
    ULONG chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("Text", text, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(text, "C:\\Fonts\\a b.ttf");
    // The count goes in as capacity and comes out as length including the NUL: 16 characters give
    // 17.
    EXPECT_EQ(chars, std::strlen("C:\\Fonts\\a b.ttf") + 1);

    DWORD number = 0xdeadbeef;
    EXPECT_EQ(key.QueryDWORDValue("Number", number), ERROR_SUCCESS);
    EXPECT_EQ(static_cast<LONG>(number), -5);

    // Stored as the system stores it: REG_SZ with its NUL, REG_DWORD of 4 bytes.
    DWORD type = 0;
    BYTE raw[64];
    ULONG bytes = sizeof raw;
    ASSERT_EQ(key.QueryValue("Text", &type, raw, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(bytes, std::strlen("C:\\Fonts\\a b.ttf") + 1);
    // The previous query left the text's size here, so the full capacity is restored.
    bytes = sizeof raw;
    ASSERT_EQ(key.QueryValue("Number", &type, raw, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(bytes, 4u);
}

TEST_F(RegKeyTest, MissingOrMistypedValuesLeaveTheCallersValue) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
    const DWORD two = 2;
    // Right type but only two bytes, so a reader that checked the type alone would accept it; the
    // next value has the right size and the wrong type.
    ASSERT_EQ(key.SetValue("Short", REG_DWORD, &two, 2), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("Binary", REG_BINARY, &two, 4), ERROR_SUCCESS);
    // The byte after the data is not NUL either: the system would otherwise take it in.
    const char unterminated[] = "abcX";
    ASSERT_EQ(key.SetValue("Unterminated", REG_SZ, unterminated, 3), ERROR_SUCCESS);

    DWORD number = 0xdeadbeef;
    EXPECT_EQ(key.QueryDWORDValue("Absent", number), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.QueryDWORDValue("Binary", number), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue("Short", number), ERROR_INVALID_DATA);
    EXPECT_EQ(key.QueryDWORDValue("Unterminated", number), ERROR_INVALID_DATA);
    // The marker set above survives all four failed reads.
    EXPECT_EQ(number, 0xdeadbeefu);

    char text[8];
    ULONG chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("Absent", text, &chars), ERROR_FILE_NOT_FOUND);
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("Binary", text, &chars), ERROR_INVALID_DATA);
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("Unterminated", text, &chars), ERROR_INVALID_DATA);
    // Eight characters and the NUL need 9 bytes, one more than text holds.
    ASSERT_EQ(key.SetStringValue("Long", "12345678"), ERROR_SUCCESS);
    chars = sizeof text;
    EXPECT_EQ(key.QueryStringValue("Long", text, &chars), ERROR_MORE_DATA);
}

TEST_F(RegKeyTest, MovingHandsTheKeyOverAndClosesItOnce) {
    CRegKey first;
    ASSERT_EQ(first.Create(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
    HKEY handle = first.m_hKey;
    CRegKey second(std::move(first));
    // The source must give up its handle, or two objects would refer to the same key.
    EXPECT_EQ(first.m_hKey, nullptr);
    EXPECT_EQ(second.m_hKey, handle);
    CRegKey third;
    third = std::move(second);
    EXPECT_EQ(second.m_hKey, nullptr);
    EXPECT_EQ(third.m_hKey, handle);
    // Writing through the last owner shows that neither move closed the key.
    EXPECT_EQ(third.SetDWORDValue("Moved", 1), ERROR_SUCCESS);
    EXPECT_EQ(first.Close(), ERROR_SUCCESS);  // nothing to close
}

TEST(FileDialogTest, AddsExplorerHookAndSizingToTheCallersFlags) {
    const wchar_t filter[] = L"True Type font file (*.ttf)\0*.ttf\0All files (*.*) \0 *.*\0";
    CFileDialog open(TRUE, L"ttf", L"C:\\font.ttf", 0x00201808, filter, nullptr);
    // The caller's 0x00201808 gains 0x00880020: OFN_EXPLORER, OFN_ENABLEHOOK and OFN_ENABLESIZING.
    EXPECT_EQ(open.m_ofn.Flags, 0x00A81828u);
    EXPECT_NE(open.m_ofn.lpfnHook, nullptr);
    EXPECT_STREQ(open.m_szFileName, L"C:\\font.ttf");
    // The chooser writes its answer straight into the object's own buffer of 260 characters, NUL
    // included.
    EXPECT_EQ(open.m_ofn.lpstrFile, open.m_szFileName);
    EXPECT_EQ(open.m_ofn.nMaxFile, 260u);
    EXPECT_STREQ(open.m_ofn.lpstrDefExt, L"ttf");
    // This compares addresses: the filter is not copied, so the caller's array must outlive the
    // dialog.
    EXPECT_EQ(open.m_ofn.lpstrFilter, filter);

    CFileDialog save(FALSE, L"bmf", nullptr, 0x0020080A, filter, nullptr);
    EXPECT_EQ(save.m_ofn.Flags, 0x00A8082Au);
    EXPECT_STREQ(save.m_szFileName, L"");

    // The proposed name keeps its first 259 characters.
    const std::wstring longName(300, L'\u0436');
    CFileDialog cut(TRUE, nullptr, longName.c_str(), 0, nullptr, nullptr);
    EXPECT_EQ(std::wstring(cut.m_szFileName), longName.substr(0, 259));
}

// Stores the first visible window of the standard dialog class through lParam and stops the
// enumeration; without a match the caller's null stays.
BOOL CALLBACK FindVisibleDialog(HWND hWnd, LPARAM lParam) {
    char cls[16] = {};
    GetClassNameA(hWnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(hWnd)) {
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        return FALSE;
    }
    return TRUE;
}

// Answers the chooser of this thread from another thread: with a file name and
// OK, or with cancel.
void AnswerChooser(DWORD uiThread, const wchar_t* fileName, std::atomic<bool>& answered) {
    // Polls for up to 200 times 50 ms, about ten seconds, and stops early once answered is set on
    // either thread.
    for (int attempt = 0; attempt < 200 && !answered; ++attempt) {
        Sleep(50);
        HWND found = nullptr;
        EnumThreadWindows(uiThread, FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
        if (found == nullptr)
            continue;
        if (fileName != nullptr) {
            // The Explorer-style chooser's file name field is combo box cmb13 or edit edt1.
            HWND field = GetDlgItem(found, 0x47c);
            if (field == nullptr)
                field = GetDlgItem(found, 0x480);
            // Sending waits until the field has the name, so the OK posted next cannot overtake
            // it.
            SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName));
            PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            PostMessageA(found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        answered = true;
    }
}

TEST(FileDialogTest, RealChooserAnswersOkWithTheNameOrCancel) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // A name outside the ANSI code page comes back whole.
    const std::wstring target = std::wstring(folder) + L"quillor-\u0448\u0440\u0438\u0444\u0442-\u5b57.bmf";
    const wchar_t filter[] = L"BMF Files (*.bmf)\0*.bmf\0All files (*.*) \0 *.*\0";

    {
        CFileDialog save(FALSE, L"bmf", L"arial.bmf", 0x0020080A, filter, nullptr);
        std::atomic<bool> answered{false};
        // The helper must start before DoModal blocks; the thread id is taken here, on the thread
        // that will own the dialog.
        std::thread helper(AnswerChooser, GetCurrentThreadId(), target.c_str(), std::ref(answered));
        INT_PTR result = save.DoModal(nullptr);
        // If DoModal returned without the helper's answer, this ends the polling so that join does
        // not wait out the remaining attempts.
        answered = true;
        helper.join();
        EXPECT_EQ(result, IDOK);
        EXPECT_STREQ(save.m_szFileName, target.c_str());
    }
    {
        CFileDialog open(TRUE, L"ttf", L"C:\\font.ttf", 0x00201808, filter, nullptr);
        std::atomic<bool> answered{false};
        // A null name makes the helper press Cancel.
        std::thread helper(AnswerChooser, GetCurrentThreadId(), nullptr, std::ref(answered));
        INT_PTR result = open.DoModal(nullptr);
        answered = true;
        helper.join();
        EXPECT_EQ(result, IDCANCEL);
    }
}

}  // namespace
