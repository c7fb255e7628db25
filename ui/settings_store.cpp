#include "settings_store.h"

#include <cstring>

#include "atl_lite.h"
#include "conversion_limits.h"

namespace {

const char kSettingsKey[] = "Software\\Corvane\\Ironvale\\Quillor";

// Stored texts hold at most 259 bytes and their NUL.
constexpr ULONG kTextBytes = 260;

void LoadText(CRegKey& key, const char* name, std::string& field) {
    char buffer[kTextBytes];
    ULONG bytes = sizeof buffer;
    if (key.QueryStringValue(name, buffer, &bytes) == ERROR_SUCCESS)
        field.assign(buffer, strnlen(buffer, bytes));
}

void LoadNumber(CRegKey& key, const char* name, int& field) {
    DWORD value = 0;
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
    LoadText(key, "FontPath", FontPath);
    LoadText(key, "LastOutputFile", LastOutputFile);
    LoadNumber(key, "DPI", DPI);
    LoadNumber(key, "FaceIndex", FaceIndex);
    LoadNumber(key, "Height", Height);
}

void ConversionSettings::Save() const {
    CRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE) !=
        ERROR_SUCCESS)
        return;
    // A failed write loses that value only.
    key.SetStringValue("FontPath", FontPath.c_str());
    key.SetStringValue("LastOutputFile", LastOutputFile.c_str());
    key.SetDWORDValue("DPI", static_cast<DWORD>(DPI));
    key.SetDWORDValue("FaceIndex", static_cast<DWORD>(FaceIndex));
    key.SetDWORDValue("Height", static_cast<DWORD>(Height));
}
