// The settings store against the real HKEY_CURRENT_USER key of the test prefix.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "settings_store.h"

namespace {

// Has to be the key that ConversionSettings uses, or the stored cases would never reach Load. The
// fixture deletes it with everything below it, so whatever the current user keeps there is gone
// after a run. NamesOutsideTheAnsiCodePageAreStoredAsUtf16Text spells the same path again as a
// wide literal.
const char kKey[] = "Software\\Corvane\\Ironvale\\Quillor";
const char kDefaultFontPath[] = "C:\\Windows\\Fonts\\ARIALN.ttf";

// Writes a value as stored by hand (regedit, another version), bytes exactly as given.
void Store(const char* name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    // Opens the key if it is there and creates it if not, so several calls in one case add their
    // values side by side. A failed ASSERT here leaves only this helper; the calling test runs on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
    RegCloseKey(key);
}
// The byte count takes in the NUL, so a text of 259 characters is passed as 260 bytes.
// RegSetValueExA converts text from the ANSI code page to UTF-16: under 1252 the byte E9 is kept
// as U+00E9.
void StoreText(const char* name, const std::string& text, DWORD type = REG_SZ) {
    Store(name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
// Goes past the ANSI conversion, which has no place for Cyrillic or CJK under code page 1252. The
// size is in bytes: 259 characters and the NUL make 520.
void StoreWideText(const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
void StoreNumber(const char* name, DWORD value) {
    Store(name, REG_DWORD, &value, sizeof value);
}

// Starts out as the defaults; a case changes just the fields it expects to differ, so the others
// are checked against the default too.
struct Expected {
    std::string FontPath = kDefaultFontPath;
    std::string LastOutputFile = "arial.bmf";
    int DPI = 72;
    int FaceIndex = 0;
    int Height = 768;
};

// One row of the table: store fills the registry before Load, expect then edits a fresh Expected.
// The name goes into the trace of a failed check.
struct LoadCase {
    const char* name;
    std::function<void()> store;
    std::function<void(Expected&)> expect;
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // The result is ignored because the key need not exist. Deleting before as well as after keeps
    // leftovers of an aborted run out of the test.
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
};

TEST_F(SettingsStoreTest, LoadTakesEachWellFormedValueAndKeepsTheDefaultForTheRest) {
    // The two sides of the length limit: 259 characters are the longest text Load takes, 260 give
    // the default instead of a shortened path.
    const std::string text259(259, 'p');
    const std::string text260(260, 'p');
    const char unterminated[] = "D:\\font.ttfX";  // stored without its NUL and without the 'X'
    // A number Load would accept as it is, so the cases that store it as REG_BINARY, or only two
    // of its bytes, must get 768 because of the wrong type or size alone.
    const DWORD four = 1000;

    const std::vector<LoadCase> cases = {
        {"no key", [] {}, [](Expected&) {}},
        {"key without values",
         [] {
             HKEY key;
             RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
             RegCloseKey(key);
         },
         [](Expected&) {}},
        {"all five values",
         [] {
             StoreText("FontPath", "Z:\\usr\\share\\fonts\\a.ttf");
             StoreText("LastOutputFile", "C:\\out\\b.bmf");
             StoreNumber("DPI", 96);
             StoreNumber("FaceIndex", 3);
             StoreNumber("Height", 1000);
         },
         [](Expected& e) {
             e.FontPath = "Z:\\usr\\share\\fonts\\a.ttf";
             e.LastOutputFile = "C:\\out\\b.bmf";
             e.DPI = 96;
             e.FaceIndex = 3;
             e.Height = 1000;
         }},
        {"each value missing but one",
         [] { StoreNumber("FaceIndex", 2); },
         [](Expected& e) { e.FaceIndex = 2; }},
        {"FontPath of 259 bytes", [&] { StoreText("FontPath", text259); },
         [&](Expected& e) { e.FontPath = text259; }},
        {"FontPath of 260 bytes beside good values",
         [&] {
             // Only FontPath falls back; the bad value must not stop the two good ones from being
             // taken.
             StoreText("FontPath", text260);
             StoreText("LastOutputFile", "x.bmf");
             StoreNumber("Height", 640);
         },
         [](Expected& e) {
             e.LastOutputFile = "x.bmf";
             e.Height = 640;
         }},
        {"LastOutputFile of 259 bytes", [&] { StoreText("LastOutputFile", text259); },
         [&](Expected& e) { e.LastOutputFile = text259; }},
        {"LastOutputFile of 260 bytes", [&] { StoreText("LastOutputFile", text260); }, [](Expected&) {}},
        {"FontPath as REG_EXPAND_SZ is taken literally",
         [] { StoreText("FontPath", "%WINDIR%\\Fonts\\arial.ttf", REG_EXPAND_SZ); },
         [](Expected& e) { e.FontPath = "%WINDIR%\\Fonts\\arial.ttf"; }},
        {"empty FontPath", [] { StoreText("FontPath", ""); }, [](Expected& e) { e.FontPath = ""; }},
        {"FontPath of zero bytes", [] { Store("FontPath", REG_SZ, "", 0); },
         [](Expected& e) { e.FontPath = ""; }},
        {"FontPath without its NUL", [&] { Store("FontPath", REG_SZ, unterminated, 11); }, [](Expected&) {}},
        {"FontPath as REG_BINARY", [] { Store("FontPath", REG_BINARY, "abc", 4); }, [](Expected&) {}},
        {"FontPath as REG_DWORD", [] { StoreNumber("FontPath", 5); }, [](Expected&) {}},
        {"Height as REG_BINARY", [&] { Store("Height", REG_BINARY, &four, 4); }, [](Expected&) {}},
        {"Height as REG_SZ", [] { StoreText("Height", "1000"); }, [](Expected&) {}},
        {"Height of two bytes", [&] { Store("Height", REG_DWORD, &four, 2); }, [](Expected&) {}},
        // Numbers are brought into the range of their field as they are read.
        {"Height 0", [] { StoreNumber("Height", 0); }, [](Expected& e) { e.Height = 1; }},
        {"Height 1 and 16320 as they are",
         [] {
             StoreNumber("Height", 16320);
             StoreNumber("DPI", 1);
         },
         [](Expected& e) {
             e.Height = 16320;
             e.DPI = 1;
         }},
        {"Height 20000", [] { StoreNumber("Height", 20000); }, [](Expected& e) { e.Height = 16320; }},
        {"Height 100000", [] { StoreNumber("Height", 100000); }, [](Expected& e) { e.Height = 16320; }},
        {"Height and DPI at their 32-bit ends",
         [] {
             StoreNumber("Height", 0x7FFFFFFFu);
             StoreNumber("DPI", 0x7FFFFFFFu);
         },
         [](Expected& e) {
             e.Height = 16320;
             e.DPI = 2400;
         }},
        {"negative numbers as signed two's complement",
         [] {
             // As signed numbers these are -1, -2147483648 and -2. Read as unsigned they would be
             // huge and end at the upper limits, 2400, 65535 and 16320.
             StoreNumber("DPI", 0xFFFFFFFFu);
             StoreNumber("FaceIndex", 0x80000000u);
             StoreNumber("Height", 0xFFFFFFFEu);
         },
         [](Expected& e) {
             e.DPI = 72;  // no resolution at all: the default
             e.FaceIndex = 0;
             e.Height = 1;
         }},
        {"FaceIndex -1", [] { StoreNumber("FaceIndex", 0xFFFFFFFFu); }, [](Expected& e) { e.FaceIndex = 0; }},
        {"FaceIndex beyond 16 bits", [] { StoreNumber("FaceIndex", 0x10000); },
         [](Expected& e) { e.FaceIndex = 0xFFFF; }},
        {"DPI 0", [] { StoreNumber("DPI", 0); }, [](Expected& e) { e.DPI = 72; }},
        {"DPI 2401", [] { StoreNumber("DPI", 2401); }, [](Expected& e) { e.DPI = 2400; }},
        // Names come out as UTF-8, whatever the ANSI code page (1252 here).
        {"names in Cyrillic and CJK",
         [] {
             StoreWideText(L"FontPath", L"C:\\\u0428\u0440\u0438\u0444\u0442\u044b\\\u5b57\u4f53.ttf");
             StoreWideText(L"LastOutputFile", L"C:\\\u0412\u044b\u0445\u043e\u0434.bmf");
         },
         [](Expected& e) {
             e.FontPath = "C:\\\xd0\xa8\xd1\x80\xd0\xb8\xd1\x84\xd1\x82\xd1\x8b\\\xe5\xad\x97\xe4\xbd\x93.ttf";
             e.LastOutputFile = "C:\\\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4.bmf";
         }},
        {"a name that an ANSI program stored (code page 1252)",
         [] { StoreText("FontPath", "C:\\Caf\xe9\\font.ttf"); },
         [](Expected& e) { e.FontPath = "C:\\Caf\xc3\xa9\\font.ttf"; }},
        {"259 characters outside ASCII", [] { StoreWideText(L"FontPath", std::wstring(259, L'\u0436')); },
         [](Expected& e) {
             // Each U+0436 takes two bytes in UTF-8, so 518 bytes are expected: the limit counts
             // UTF-16 characters, not bytes of the result.
             e.FontPath.clear();
             for (int i = 0; i < 259; ++i) {
                 e.FontPath += "\xd0\xb6";
             }
         }},
        {"260 characters outside ASCII", [] { StoreWideText(L"FontPath", std::wstring(260, L'\u0436')); },
         [](Expected&) {}},
    };

    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case has to clear what the one before it
        // stored.
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        c.store();
        Expected expected;
        c.expect(expected);

        // Whatever the object held before, Load starts from the defaults.
        ConversionSettings settings;
        // None of these marker values is expected by a case (0x5a5a is 23130), so a field that
        // Load left alone would fail its check.
        settings.FontPath = "stale";
        settings.LastOutputFile = "stale";
        settings.DPI = settings.FaceIndex = settings.Height = 0x5a5a;
        settings.LoadedFaceIndex = 7;
        settings.Load();

        EXPECT_EQ(settings.FontPath, expected.FontPath);
        EXPECT_EQ(settings.LastOutputFile, expected.LastOutputFile);
        EXPECT_EQ(settings.DPI, expected.DPI);
        EXPECT_EQ(settings.FaceIndex, expected.FaceIndex);
        EXPECT_EQ(settings.Height, expected.Height);
        EXPECT_EQ(settings.LoadedFaceIndex, -1);
    }
}

TEST_F(SettingsStoreTest, ConstructionGivesTheDefaults) {
    ConversionSettings settings;
    // Same defaults as in Expected, seen without a call to Load; a changed default has to be
    // changed here, there and in the Save tests.
    EXPECT_EQ(settings.FontPath, kDefaultFontPath);
    EXPECT_EQ(settings.LastOutputFile, "arial.bmf");
    EXPECT_EQ(settings.DPI, 72);
    EXPECT_EQ(settings.FaceIndex, 0);
    EXPECT_EQ(settings.LoadedFaceIndex, -1);
    EXPECT_EQ(settings.Height, 768);
}

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

StoredValue ReadStored(const char* name) {
    StoredValue value;
    BYTE buffer[512];
    DWORD bytes = sizeof buffer;
    // RRF_NOEXPAND keeps a REG_EXPAND_SZ as it was stored, with its own type. On any failure, a
    // value over 512 bytes included, data stays empty and so equals none of the expected byte
    // strings.
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, buffer, &bytes) ==
        ERROR_SUCCESS)
        value.data.assign(buffer, buffer + bytes);
    return value;
}

// The NUL is part of the stored data: the ten characters of "C:\out.bmf" give 11 bytes.
std::vector<BYTE> TextBytes(const std::string& text) {
    return std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1);
}

// The bytes in memory order, low byte first on Windows: 72 gives 48 00 00 00 in hex.
std::vector<BYTE> NumberBytes(DWORD value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(p, p + 4);
}

TEST_F(SettingsStoreTest, SaveWritesAllFiveValuesDpiIncluded) {
    // DPI is left at its default of 72 and must be written all the same.
    ConversionSettings settings;
    settings.FontPath = "Z:\\fonts\\c.ttf";
    settings.LastOutputFile = "C:\\out.bmf";
    settings.FaceIndex = 4;
    // Out of range, yet Save must write it as it is, 0xFFFFFFFE; only Load brings it to 1.
    settings.Height = -2;
    // Differs from -1, so that a stored LoadedFaceIndex would show up, as a sixth value in the
    // count and after the reload.
    settings.LoadedFaceIndex = 4;
    settings.Save();

    struct Row {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    const Row rows[] = {
        {"FontPath", REG_SZ, TextBytes("Z:\\fonts\\c.ttf")},
        {"LastOutputFile", REG_SZ, TextBytes("C:\\out.bmf")},
        {"DPI", REG_DWORD, NumberBytes(72)},
        {"FaceIndex", REG_DWORD, NumberBytes(4)},
        {"Height", REG_DWORD, NumberBytes(0xFFFFFFFEu)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StoredValue stored = ReadStored(row.name);
        EXPECT_EQ(stored.type, row.type);
        EXPECT_EQ(stored.data, row.data);
    }
    // The face last opened is never stored.
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    EXPECT_EQ(values, 5u);

    ConversionSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.FontPath, settings.FontPath);
    EXPECT_EQ(loaded.LastOutputFile, settings.LastOutputFile);
    EXPECT_EQ(loaded.DPI, 72);
    EXPECT_EQ(loaded.FaceIndex, 4);
    EXPECT_EQ(loaded.Height, 1);  // brought into its range as it is read
    EXPECT_EQ(loaded.LoadedFaceIndex, -1);
}

TEST_F(SettingsStoreTest, NamesOutsideTheAnsiCodePageAreStoredAsUtf16Text) {
    ConversionSettings settings;
    settings.FontPath = "Z:\\\xd0\xa8\xd1\x80\xd0\xb8\xd1\x84\xd1\x82\\a.ttf";  // Шрифт
    settings.LastOutputFile = "C:\\\xe5\x87\xba\xe5\x8a\x9b.bmf";                      // 出力
    settings.Save();

    wchar_t text[64] = {};
    DWORD type = REG_NONE;
    DWORD bytes = sizeof text;
    // Read through the W function: RegGetValueA would convert the text to the ANSI code page and
    // lose the letters it lacks.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Corvane\\Ironvale\\Quillor", L"FontPath", RRF_RT_ANY,
                           &type, text, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(text), L"Z:\\\u0428\u0440\u0438\u0444\u0442\\a.ttf");

    // LastOutputFile is checked only by this round trip, from UTF-8 to the registry and back.
    ConversionSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.FontPath, settings.FontPath);
    EXPECT_EQ(loaded.LastOutputFile, settings.LastOutputFile);
}

TEST_F(SettingsStoreTest, SaveReplacesValuesOfAnotherType) {
    // The types are swapped: a number under a text name, text under a number's name. Save has to
    // replace type and data together.
    StoreNumber("FontPath", 9);
    StoreText("Height", "oops");
    // Not loaded, so Save writes the defaults whatever the key holds.
    ConversionSettings settings;
    settings.Save();
    StoredValue path = ReadStored("FontPath");
    EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(path.data, TextBytes(kDefaultFontPath));
    StoredValue height = ReadStored("Height");
    EXPECT_EQ(height.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(height.data, NumberBytes(768));
}

}  // namespace
