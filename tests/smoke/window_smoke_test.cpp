// A real window comes up under Wine (an X display is there) and gets its messages.
#include <gtest/gtest.h>

#include <windows.h>

namespace {

// CreateWindowExA delivers WM_CREATE before it returns, so the count can be checked without a
// message loop.
UINT g_created = 0;

LRESULT CALLBACK SmokeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        ++g_created;
    }
    // WM_CREATE goes on to the default procedure too; its 0 lets creation continue, where -1 would
    // make CreateWindowExA return null.
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowSmoke, CreatesShowsAndDestroysAWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SmokeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuillorSmokeWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "smoke", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_created, 1u);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    char text[16] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "smoke");
    EXPECT_TRUE(DestroyWindow(window));
    // DestroyWindow finishes its work before returning, so the handle is already invalid here.
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
