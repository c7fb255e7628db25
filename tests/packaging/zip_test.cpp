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

// GoogleTest prints a parameter through this operator, so a failing case shows its program's file
// name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const ProgramCase& c) { return out << c.FileName; }

// The second program is listed only when its description is defined, the same switch that compiles
// the console test at the end.
const ProgramCase kPrograms[] = {
    {"Quillor.exe", QUILLOR_DESCRIPTION_Quillor},
#ifdef QUILLOR_DESCRIPTION_quillorc
    {"quillorc.exe", QUILLOR_DESCRIPTION_quillorc},
#endif
};

class VersionResource : public ::testing::TestWithParam<ProgramCase> {};

// VerQueryValueA hands back pointers into data, so nothing read through fixed, translation or
// value may be used once that vector is gone or changed.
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
    // MAKELONG takes the low word first. A version 2.5.1 would give high = 0x00020005 and low =
    // 0x00010000: the patch sits in the upper half and the fourth part stays 0.
    const DWORD high = MAKELONG(QUILLOR_VERSION_MINOR, QUILLOR_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, QUILLOR_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Four bytes are exactly one pair of language and code page, so the resource has a single
    // translation: 0x409 is US English and 1200 is UTF-16.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1200);

    // The key's 040904B0 is that same pair in hex, since 0x04B0 is 1200. A string that is absent
    // becomes "<missing>", so the comparison fails with a readable value and no null pointer
    // reaches std::string.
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
    // Pieces are joined without a separator and both flags are ignored, so the text expected of
    // this log has no line break between messages, unlike the window's.
    void AppendText(const std::string& text, bool, bool) override { Text += text; }
    std::string Text;
};

const std::string kFont = WindowsPath(QUILLOR_SYSTEM_FONT_DIR "/truetype/dejavu/DejaVuSans.ttf");

// What the conversion core writes for kFont at the first start's settings
// (face 0, height 768, 72 dpi), written to fileName beside the programs.
std::vector<std::uint8_t> CoreConversion(const char* fileName) {
    // The face must be loaded before it is converted. Both steps write to one log, so a complaint
    // from either breaks the exact text compared below.
    FontState face;
    CapturedLog log;
    LoadFontFace(face, kFont.c_str(), 0, log);
    const std::string path = kZipDir + "\\" + fileName;
    ConvertFontToBmf(face, 768, 72, path.c_str(), log);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(log.Text, "Done converting font." + quillor_test::WrittenLine(path, bytes));
    return bytes;
}

TEST(ZipQuillor, StartsFromTheUnpackedFolderAndConvertsThroughItsWindow) {
    // An output left by an earlier run is deleted, so the file read at the end must come from this
    // one.
    const std::string output = kZipDir + "\\dejavu-sans.bmf";
    ::DeleteFileA(output.c_str());
    // The expected start-up line and CoreConversion's size and resolution both depend on the
    // program finding no stored settings.
    settings::Clear();

    QuillorProcess app;
    ASSERT_TRUE(app.Start(kZipDir + "\\Quillor.exe")) << "no \"Quillor\" dialog came up";
    Click(app.Item(IDC_EDIT_FONT));
    Chooser chooser;
    ASSERT_TRUE(FindChooser(app, chooser)) << "no font chooser";
    ASSERT_TRUE(chooser.Accept(kFont));
    ASSERT_TRUE(app.Sync());
    EXPECT_EQ(GetText(app.Item(IDC_FAMILY_NAME)), "DejaVu Sans");

    Click(app.Item(IDC_GO));
    ASSERT_TRUE(FindChooser(app, chooser)) << "no output chooser";
    ASSERT_TRUE(chooser.Accept(output));
    auto log = [&] { return GetText(app.Item(IDC_LOG)); };
    ASSERT_TRUE(WaitUntil([&] { return log().find(" codes unavailable.") != std::string::npos; })) << "log: " << log();
    ASSERT_TRUE(app.Sync());
    // The text is copied while the window still exists; after CloseAndWait there is no control
    // left to read.
    const std::string logText = log();
    DWORD exitCode = 12345;
    ASSERT_TRUE(app.CloseAndWait(exitCode));
    EXPECT_EQ(exitCode, 0u);
    settings::Clear();

    std::vector<std::uint8_t> written = ReadFileBytes(output);
    ASSERT_FALSE(written.empty()) << "no file at " << output;
    // The first line is the start-up load's: no settings, and the default font is not in the prefix.
    EXPECT_EQ(logText,
              "Error reading font - the font file could not ... be opened or read, or simply that it is broken...\r\n"
              "Done converting font.\r\n" + quillor_test::WrittenLine(output, written) + "\r\n");
    EXPECT_TRUE(written == CoreConversion("expected-window.bmf")) << "the zip's program wrote another file than the core";
}

#ifdef QUILLOR_DESCRIPTION_quillorc
// Runs a console program with its standard output and error in one pipe; false
// when it could not start or did not end within the time.
bool RunConsoleProgram(std::string commandLine, std::string& output, DWORD& exitCode) {
    // TRUE makes both pipe ends inheritable, which the child needs for the write end; the read end
    // is taken out again, as only the parent uses it.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return false;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable command line, hence the string passed by value. Inheritance
    // must be TRUE for the handles in startup to reach the child.
    BOOL started = ::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                    nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    // The parent's write end is already closed, so ReadFile fails once the child's copies are
    // gone; were it still open, this loop would not end. Reading before waiting also keeps a child
    // with much output from blocking on a full pipe.
    while (::ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        output.append(buffer, got);
    }
    ::CloseHandle(readEnd);
    bool ended = ::WaitForSingleObject(process.hProcess, kWaitMs) == WAIT_OBJECT_0;
    if (!ended) {
        ::TerminateProcess(process.hProcess, 1);
    }
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return ended;
}

TEST(ZipQuillorc, RunsFromTheUnpackedFolderAndWritesWhatTheWindowWrites) {
    const std::string quillorc = "\"" + kZipDir + "\\quillorc.exe\"";
    std::string output;
    DWORD exitCode = 12345;
    ASSERT_TRUE(RunConsoleProgram(quillorc + " --version", output, exitCode));
    EXPECT_EQ(exitCode, 0u);
    EXPECT_NE(output.find(QUILLOR_VERSION_STRING), std::string::npos) << output;

    const std::string bmf = kZipDir + "\\dejavu-sans-cli.bmf";
    ::DeleteFileA(bmf.c_str());
    // RunConsoleProgram appends, so the version text has to be dropped first.
    output.clear();
    // No size or resolution is passed, so equality with CoreConversion also checks that quillorc's
    // defaults are 768 and 72 dpi.
    ASSERT_TRUE(RunConsoleProgram(quillorc + " convert \"" + kFont + "\" -o \"" + bmf + "\"", output, exitCode));
    EXPECT_EQ(exitCode, 0u) << output;
    std::vector<std::uint8_t> written = ReadFileBytes(bmf);
    ASSERT_FALSE(written.empty()) << "no file at " << bmf << ": " << output;
    EXPECT_TRUE(written == CoreConversion("expected-cli.bmf")) << "the zip's quillorc wrote another file than the core";
}
#endif

}  // namespace
