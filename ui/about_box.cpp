/*
 * Supplies the texts of the About dialog and fills its controls with them as it opens. The three
 * text functions are static and touch no window, so OnInitDialog merely fetches and shows their
 * results. The version and licence texts are fixed at compile time, while the FreeType line starts
 * the library briefly on each call.
 */
#include "about_box.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "quillor_version.h"

namespace {

// Adjacent literals join with nothing between them, so a piece that runs on into the next carries
// its own trailing space.
const char kLicences[] =
    // The same words as the LICENSE file that ships beside the program.
    "Quillor is free software under the MIT License:\r\n"
    "\r\n"
    "Copyright (c) 2026 Corvane\r\n"
    "\r\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    "associated documentation files (the \"Software\"), to deal in the Software without restriction, including "
    "without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, and/or sell "
    "copies of the Software, and to permit persons to whom the Software is furnished to do so, subject to the "
    "following conditions:\r\n"
    "\r\n"
    "The above copyright notice and this permission notice shall be included in all copies or substantial "
    "portions of the Software.\r\n"
    "\r\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    "LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO "
    "EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER "
    "IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE "
    "USE OR OTHER DEALINGS IN THE SOFTWARE.\r\n"
    "\r\n"
    "FreeType is used under the FreeType License (FTL):\r\n"
    "\r\n"
    "Portions of this software are copyright (c) 2022 The FreeType Project (www.freetype.org). "
    "All rights reserved.";

}  // namespace

std::string CAboutDlg::VersionLine() {
    return "Quillor " QUILLOR_VERSION_STRING;
}

std::string CAboutDlg::FreeTypeLine() {
    // The library this program is linked with, asked at run time rather than
    // taken from the headers it was compiled against.
    FT_Library library = nullptr;
    // Without a library handle there is nothing to query or free, so the box still opens with this
    // fallback text.
    if (FT_Init_FreeType(&library) != 0) {
        return "FreeType (its version could not be read)";
    }
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    // The longest result fits: 9 characters of name and space, three ints of at most 11 and two
    // dots make 44, plus the terminator.
    char line[64];
    std::snprintf(line, sizeof line, "FreeType %d.%d.%d", major, minor, patch);
    return line;
}

std::string CAboutDlg::LicenceText() {
    return kLicences;
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    CenterWindow();
    SetDlgItemText(IDC_ABOUT_VERSION, VersionLine().c_str());
    SetDlgItemText(IDC_ABOUT_FREETYPE, FreeTypeLine().c_str());
    SetDlgItemText(IDC_ABOUT_LICENCES, LicenceText().c_str());
    // OK has the focus, so Enter and Esc both close the box at once.
    ::SetFocus(GetDlgItem(IDOK));
    // FALSE keeps the dialog manager from moving the focus away from OK.
    return FALSE;
}

LRESULT CAboutDlg::OnCloseCommand(WORD, WORD wID, HWND, BOOL&) {
    // The id of the button pressed becomes the result of DoModal.
    EndDialog(wID);
    return 0;
}
