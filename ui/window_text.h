#pragma once

// Window texts from UTF-8, whole whatever the ANSI code page: the windows of
// this program are made by the ANSI calls, which would turn every character
// outside that code page into '?'.

#include <string>

#include <windows.h>

// A system control (a static, say) that no procedure of ours subclasses: it
// is turned into a Unicode window first, so it keeps and draws UTF-16 text.
void SetControlTextUtf8(HWND control, const std::string& text);

// A window of our own (its procedure takes ANSI messages): the caption is set
// by the default procedure directly, which keeps it as UTF-16.
void SetCaptionUtf8(HWND window, const std::string& text);
