// The error dialog's in-memory template, byte by byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "error_dialog.h"

namespace {

// Builds a dialog template through BeginDialogTemplate and AddDialogItem, then walks the raw bytes
// to check the layout Windows expects. These small readers take little-endian values from the one
// shared buffer behind DialogTemplate(), and the walk carries an offset from field to field.
// CopyAnsiToWide is tested separately on a local buffer.
WORD WordAt(int offset) {
    return static_cast<WORD>(DialogTemplate().Buffer[offset] | (DialogTemplate().Buffer[offset + 1] << 8));
}
DWORD DwordAt(int offset) {
    return WordAt(offset) | (static_cast<DWORD>(WordAt(offset + 2)) << 16);
}
// Moves offset past the terminator as well, so the next field can be read at once: "&Quit"
// advances it by 12 bytes, an empty text by 2.
std::wstring TextAt(int& offset) {
    std::wstring text;
    for (WORD c; (c = WordAt(offset)) != 0; offset += 2) {
        text += static_cast<wchar_t>(c);
    }
    offset += 2;
    return text;
}

struct Item {
    DWORD Style;
    short X, Y, Cx, Cy;
    WORD Id;
    const char* Class;
    const char* Text;
};

TEST(ErrorDialogTemplate, HeaderAndAlignedControls) {
    DLGTEMPLATE* start = BeginDialogTemplate();
    EXPECT_EQ(static_cast<void*>(start), static_cast<void*>(DialogTemplate().Buffer));
    const Item items[] = {
        {0x50010000, 5, 5, 50, 15, 2, "BUTTON", "&Quit"},
        {0x58010000, 170, 5, 50, 15, 5, "BUTTON", "&Debug"},
        {0x50B01804, 5, 25, 390, 170, 7, "EDIT", ""},
    };
    for (const Item& item : items) {
        AddDialogItem(item.Style, item.X, item.Y, item.Cx, item.Cy, item.Id, item.Class, item.Text);
    }

    // In order: style 10C00842, extended style 0, three items, position 0,0, size 400 by 200, no
    // menu, default class. BeginDialogTemplate leaves the count at 0, so the 3 comes from the
    // AddDialogItem calls.
    const BYTE header[22] = {0x42, 0x08, 0xC0, 0x10, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0x90, 0x01, 0xC8, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(DialogTemplate().Buffer, header, sizeof header), 0);
    int offset = 22;
    EXPECT_EQ(TextAt(offset), L"Quillor : Error");
    EXPECT_EQ(WordAt(offset), 8);
    offset += 2;
    EXPECT_EQ(TextAt(offset), L"MS Sans Serif");

    for (const Item& item : items) {
        SCOPED_TRACE(item.Text);
        // Each control must start on a 4-byte boundary. The first starts at 84 and ends at 130, so
        // two zero bytes follow and the second starts at 132.
        while (offset % 4 != 0) {
            EXPECT_EQ(DialogTemplate().Buffer[offset], 0) << "padding";
            ++offset;
        }
        EXPECT_EQ(DwordAt(offset), item.Style);
        EXPECT_EQ(DwordAt(offset + 4), 0u);
        EXPECT_EQ(static_cast<short>(WordAt(offset + 8)), item.X);
        EXPECT_EQ(static_cast<short>(WordAt(offset + 10)), item.Y);
        EXPECT_EQ(static_cast<short>(WordAt(offset + 12)), item.Cx);
        EXPECT_EQ(static_cast<short>(WordAt(offset + 14)), item.Cy);
        EXPECT_EQ(WordAt(offset + 16), item.Id);
        offset += 18;
        std::wstring className = TextAt(offset);
        EXPECT_EQ(std::string(className.begin(), className.end()), item.Class);
        std::wstring text = TextAt(offset);
        EXPECT_EQ(std::string(text.begin(), text.end()), item.Text);
        EXPECT_EQ(WordAt(offset), 0) << "creation data size";
        offset += 2;
    }
    while (offset % 4 != 0) {
        ++offset;
    }
    // The write position is already rounded up to where another control would start, 212 for these
    // three.
    EXPECT_EQ(offset, DialogTemplate().WritePosition);
    EXPECT_EQ(WordAt(8), 3) << "item count";

    // A fresh header clears what the last one left.
    BeginDialogTemplate();
    EXPECT_EQ(WordAt(8), 0);
    EXPECT_EQ(DialogTemplate().Buffer[DialogTemplate().WritePosition + 4], 0);
}

TEST(CopyAnsiToWide, CountsTheTerminatorAndCutsToTheLimit) {
    WCHAR buffer[8];
    wmemset(buffer, L'#', 8);
    EXPECT_EQ(CopyAnsiToWide(8, buffer, "abc"), 4);
    EXPECT_STREQ(buffer, L"abc");
    EXPECT_EQ(buffer[4], L'#');

    wmemset(buffer, L'#', 8);
    // The limit includes the terminator: of six characters three are kept, and the result counts
    // four.
    EXPECT_EQ(CopyAnsiToWide(4, buffer, "abcdef"), 4);
    EXPECT_STREQ(buffer, L"abc");
    EXPECT_EQ(buffer[4], L'#');

    // Even an empty text counts as 1, for its terminator.
    EXPECT_EQ(CopyAnsiToWide(8, buffer, ""), 1);
    EXPECT_EQ(buffer[0], L'\0');
}

}  // namespace
