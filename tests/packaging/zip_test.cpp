// The Windows zip as a user meets it: unpacked into a fresh prefix, AppDLLs
// filled by the zip's own get-dbghelp.cmd (zip_install.sh), then the programs
// in it started from there.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bmf_export.h"
#include "font_face.h"
#include "quillor_driver.h"
#include "quillor_version.h"
#include "resource.h"

using namespace quillor_test;

namespace {

// The unpacked zip's top folder, as the program sees it (C:\...).
const std::string kZipDir = QUILLOR_ZIP_DIR;

struct ProgramCase {
    const char* FileName;
    const char* Description;
};

std::ostream& operator<<(std::ostream& out, const ProgramCase& c) { return out << c.FileName; }

const ProgramCase kPrograms[] = {
    {"Quillor.exe", QUILLOR_DESCRIPTION_Quillor},
#ifdef QUILLOR_DESCRIPTION_quillorc
    {"quillorc.exe", QUILLOR_DESCRIPTION_quillorc},
#endif
};

class VersionResource : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(VersionResource, NamesTheProductItsMakerAndTheOneVersion) {
    const std::string path = kZipDir + "\\" + GetParam().FileName;
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << path << " has no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(::GetFileVersionInfoA(path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const DWORD high = MAKELONG(QUILLOR_VERSION_MINOR, QUILLOR_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, QUILLOR_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1200);

    auto text = [&](const char* name) {
        std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* value = nullptr;
        UINT chars = 0;
        if (!::VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) || !value) {
            return std::string("<missing>");
        }
        return std::string(value);
    };
    EXPECT_EQ(text("ProductName"), "Quillor");
    EXPECT_EQ(text("CompanyName"), QUILLOR_MAKER);
    EXPECT_EQ(text("LegalCopyright"), QUILLOR_COPYRIGHT);
    EXPECT_EQ(text("FileVersion"), QUILLOR_VERSION_STRING);
    EXPECT_EQ(text("ProductVersion"), QUILLOR_VERSION_STRING);
    EXPECT_EQ(text("FileDescription"), GetParam().Description);
    EXPECT_EQ(text("OriginalFilename"), GetParam().FileName);
}

INSTANTIATE_TEST_SUITE_P(Zip, VersionResource, ::testing::ValuesIn(kPrograms));

class CapturedLog : public IConversionLog {
public:
    void AppendText(const std::string& text, bool, bool) override { Text += text; }
    std::string Text;
};

TEST(ZipQuillor, StartsFromTheUnpackedFolderAndConvertsThroughItsWindow) {
    const std::string font = WindowsPath(QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf");
    const std::string output = kZipDir + "\\dejavu-sans.bmf";
    ::DeleteFileA(output.c_str());
    settings::Clear();

    QuillorProcess app;
    ASSERT_TRUE(app.Start(kZipDir + "\\Quillor.exe")) << "no \"Quillor\" dialog came up";
    Click(app.Item(IDC_EDIT_FONT));
    Chooser chooser;
    ASSERT_TRUE(FindChooser(app, chooser)) << "no font chooser";
    ASSERT_TRUE(chooser.Accept(font));
    ASSERT_TRUE(app.Sync());
    EXPECT_EQ(GetText(app.Item(IDC_FAMILY_NAME)), "DejaVu Sans");

    Click(app.Item(IDC_GO));
    ASSERT_TRUE(FindChooser(app, chooser)) << "no output chooser";
    ASSERT_TRUE(chooser.Accept(output));
    auto log = [&] { return GetText(app.Item(IDC_LOG)); };
    ASSERT_TRUE(WaitUntil([&] { return log().find("Done converting font.") != std::string::npos; })) << "log: " << log();
    EXPECT_EQ(log(), "Done converting font.");
    DWORD exitCode = 12345;
    ASSERT_TRUE(app.CloseAndWait(exitCode));
    EXPECT_EQ(exitCode, 0u);

    // The file is what the conversion core writes for the first start's settings.
    FontState face;
    CapturedLog coreLog;
    int loaded = -1;
    LoadFontFace(face, font.c_str(), 0, loaded, coreLog);
    const std::string expected = kZipDir + "\\dejavu-sans-expected.bmf";
    ConvertFontToBmf(face, 768, 72, expected.c_str(), coreLog);
    ASSERT_EQ(coreLog.Text, "Done converting font.");
    std::vector<std::uint8_t> written = ReadFileBytes(output);
    ASSERT_FALSE(written.empty()) << "no file at " << output;
    EXPECT_TRUE(written == ReadFileBytes(expected)) << "the zip's program wrote another file than the core";
    settings::Clear();
}

}  // namespace
