#include "settings_store.h"

#include <algorithm>
#include <cstring>

#include "atl_lite.h"
#include "file_names.h"
#include "conversion_limits.h"

namespace {

const char kSettingsKey[] = "Software\\Corvane\\Ironvale\\Quillor";

// Stored texts hold at most 259 characters and their NUL.
constexpr ULONG kTextChars = 260;

// Read as UTF-16, so a name outside the ANSI code page comes through whole;
// a value that the ANSI calls stored reads the same.
void LoadText(CRegKey& key, const wchar_t* name, std::string& field) {
    wchar_t buffer[kTextChars];
    ULONG chars = kTextChars;
    if (key.QueryStringValue(name, buffer, &chars) == ERROR_SUCCESS)
        field = Utf8FromWide(std::wstring(buffer, wcsnlen(buffer, chars)));
}

void LoadNumber(CRegKey& key, const char* name, int& field) {
    DWORD value = 0;
    // A negative int comes back intact: Save() writes -1 as 0xFFFFFFFF, and the cast turns it into
    // -1 again.
    if (key.QueryDWORDValue(name, value) == ERROR_SUCCESS)
        field = static_cast<int>(value);
}

}  // namespace

ConversionSettings::ConversionSettings()
    : FontPath("C:\\Windows\\Fonts\\ARIALN.ttf"),
      LastOutputFile("arial.bmf"),
      DPI(kDefaultDpi),
      FaceIndex(0),
      LoadedFaceIndex(-1),
      Height(kDefaultHeight) {}

void ConversionSettings::Load() {
    *this = ConversionSettings();

    CRegKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;
    LoadText(key, L"FontPath", FontPath);
    LoadText(key, L"LastOutputFile", LastOutputFile);
    LoadText(key, L"LastWrittenFile", LastWrittenFile);
    LoadNumber(key, "DPI", DPI);
    LoadNumber(key, "FaceIndex", FaceIndex);
    LoadNumber(key, "Height", Height);

    // What the fields show is what converts: nothing out of their range gets in.
    // (conversion_limits.h: the dialog's height range, the faces FreeType opens
    // as faces, quillorc's highest --dpi.)
    Height = std::min(std::max(Height, kMinHeight), kDialogMaxHeight);
    FaceIndex = std::min(std::max(FaceIndex, 0), kMaxFaceIndex);
    DPI = DPI < 1 ? kDefaultDpi : std::min(DPI, kMaxDpi);
}

void ConversionSettings::Save() const {
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE) !=
        ERROR_SUCCESS)
        return;
    // A failed write loses that value only.
    key.SetStringValue(L"FontPath", WideFromUtf8(FontPath).c_str());
    key.SetStringValue(L"LastOutputFile", WideFromUtf8(LastOutputFile).c_str());
    key.SetDWORDValue("DPI", static_cast<DWORD>(DPI));
    key.SetDWORDValue("FaceIndex", static_cast<DWORD>(FaceIndex));
    key.SetDWORDValue("Height", static_cast<DWORD>(Height));
    if (!LastWrittenFile.empty())
        key.SetStringValue(L"LastWrittenFile", WideFromUtf8(LastWrittenFile).c_str());
}
