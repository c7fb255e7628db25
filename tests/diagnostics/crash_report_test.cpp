// The whole report from a fixed exception record, written once per process.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "crash_guard_state.h"
#include "crash_report.h"
#include "report_state_fixture.h"

namespace {

// Each test fills a zeroed exception record, has WriteCrashReport turn it into text, and compares
// that text with facts asked of the system at run time, such as the program path, user name and
// thread id. The fixture's SetUp runs the base class's first, then marks symbols as not ready, and
// pointers_ ties record_ and context_ together for the call. The report lands in process-wide
// state behind CurrentReport(), read either whole or split by Lines(). The plain tests further
// down call the helpers for image facts, exception names, module sections and times directly,
// without that state.
class CrashReportTest : public ReportStateTest {
protected:
    void SetUp() override {
        ReportStateTest::SetUp();
        CrashGuardState.SymbolsReady = false;  // no symbol handler in this program
        CrashGuardState.ProcessHandle = GetCurrentProcess();
        record_ = {};
        context_ = {};
        // Holds the addresses of the two members, so a test may change record_ after SetUp and the
        // next WriteCrashReport still sees it.
        pointers_ = {&record_, &context_};
    }

    // Splits at each CRLF and drops the break itself, so "a\r\n\r\nb\r\n" gives "a", "" and "b".
    // Text after the last break would not be returned, which is why the end position is checked
    // against the size.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string text(CurrentReport().Text, static_cast<size_t>(CurrentReport().Length));
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        EXPECT_EQ(start, text.size()) << "the report ends with a line break";
        return lines;
    }

    EXCEPTION_RECORD record_;
    CONTEXT context_;
    EXCEPTION_POINTERS pointers_;
};

// Its address serves as a fault address known to lie in this program's code. noinline and the
// empty asm keep it a real function with bytes of its own.
__attribute__((noinline)) void SomeCodeOfThisProgram() {
    asm volatile("");
}

TEST_F(CrashReportTest, LinesInOrderWithoutSymbols) {
    record_.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record_.NumberParameters = 2;
    // For an access violation the first parameter is the kind of access, 1 for a write, and the
    // second the address. The second stays 0 from SetUp, hence "WRITING to 00000000h" below.
    record_.ExceptionInformation[0] = 1;
    record_.ExceptionAddress = reinterpret_cast<void*>(&SomeCodeOfThisProgram);
    EXPECT_EQ(WriteCrashReport(&pointers_, "Exception"), 0);

    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "---- Quillor Log File ----");
    EXPECT_EQ(lines[1], "//=====================================================");
    EXPECT_EQ(lines[2], "Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h");
    EXPECT_EQ(lines[3], "Message :  Exception");
    // rfind with position 0 can match only at the very start, so a result of 0 means the line
    // begins with this text. The same prefix test is used for lines whose remainder varies from
    // run to run.
    EXPECT_EQ(lines[4].rfind("Error occurred at ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[4].back(), '.');

    char program[260];
    GetModuleFileNameA(nullptr, program, sizeof program);
    char user[200];
    DWORD userLength = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &userLength));
    EXPECT_EQ(lines[5], std::string(program) + ", run by " + user + ".");
    EXPECT_EQ(lines[6].rfind("Quillor ", 0), 0u) << lines[6];
    EXPECT_NE(lines[6].find(" on Windows "), std::string::npos) << lines[6];
    EXPECT_EQ(lines[7].rfind("Process Memory : ", 0), 0u);
    EXPECT_EQ(lines[8].rfind("Physical memory: ", 0), 0u);
    EXPECT_EQ(lines[9].rfind("Page(swap) file: ", 0), 0u);
    EXPECT_EQ(lines[10].rfind("This exe is using ", 0), 0u);
    EXPECT_EQ(lines[11], "");

    char expectedFault[400];
    // Stops after the section number: the offset inside the section depends on how the program was
    // linked.
    snprintf(expectedFault, sizeof expectedFault, "Fault address:  %08X 01:",
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(record_.ExceptionAddress)));
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[12].rfind(expectedFault, 0), 0u) << lines[12];
    EXPECT_NE(lines[12].find(std::string(" ") + program), std::string::npos) << lines[12];
    EXPECT_EQ(lines[13], "Failing thread id: " + std::to_string(GetCurrentThreadId()));
    EXPECT_EQ(lines[14], "Exception parameters: 2 00000001 00000000");
    // The code of this program's own function, as it lies in memory.
    char codeBytes[80];
    // The expected bytes are read from memory because the compiler decides what they are. Only the
    // first three are compared.
    const unsigned char* code = reinterpret_cast<const unsigned char*>(&SomeCodeOfThisProgram);
    snprintf(codeBytes, sizeof codeBytes, "Code bytes at the fault address: %02X %02X %02X", code[0], code[1], code[2]);
    EXPECT_EQ(lines[15].rfind(codeBytes, 0), 0u) << lines[15];

    // Without a symbol handler the registers, raw stack and modules are there
    // all the same, and one line says why the call stack is not.
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines[17], "Registers:");
    std::string text = Report();
    EXPECT_NE(text.find("\r\nCall stack: not available, the symbol handler was not set up yet.\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("\r\nAddress   Return    Function"), std::string::npos) << text;
    // The zeroed context_ gives ESP 0, and nothing is mapped at that address, so the dump is a
    // single unreadable row.
    EXPECT_NE(text.find("\r\nRaw stack from ESP 00000000:\r\n00000000  (unreadable)\r\n"), std::string::npos)
        << text;
    size_t modules = text.find("\r\nModules:\r\n");
    ASSERT_NE(modules, std::string::npos) << text;
    char ownModule[400];
    // A module handle is the module's load address, so this program's row in the list starts with
    // it. Both searches begin at the Modules heading, since the fault address line above also
    // holds the program's path.
    snprintf(ownModule, sizeof ownModule, "%08X-", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(GetModuleHandleA(nullptr))));
    EXPECT_NE(text.find(std::string("\r\n") + ownModule, modules), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(" ") + program + "\r\n", modules), std::string::npos) << text;
}

TEST_F(CrashReportTest, SymbolProblemNamedInPlaceOfTheCallStack) {
    // SymbolsReady is still false here, yet this text replaces the "not set up yet" reason. The
    // state outlives the test, so the pointer is put back to null once the report is written.
    CrashGuardState.SymbolsProblem = "dbghelp.dll has no function SymFromAddr";
    WriteCrashReport(&pointers_, "Exception");
    CrashGuardState.SymbolsProblem = nullptr;
    EXPECT_NE(Report().find("\r\nCall stack: not available, dbghelp.dll has no function SymFromAddr.\r\n"),
              std::string::npos)
        << Report();
}

// The file version read from the image in memory is what the system's own
// version functions read from the file.
TEST(ImageFactsTest, FileVersionOfASystemModule) {
    HMODULE module = GetModuleHandleA("kernel32.dll");
    ASSERT_NE(module, nullptr);
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(module, path, sizeof path), 0u);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root block "\\" is the fixed version structure. The pointer leads into info, which must
    // stay alive while fixed is used.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));

    ImageFacts facts = ReadImageFacts(reinterpret_cast<const BYTE*>(module));
    EXPECT_TRUE(facts.HasVersion);
    // Each half packs two 16-bit numbers: version 10.0.19041.1 would be 000A0000 in the upper half
    // and 4A610001 in the lower.
    EXPECT_EQ(facts.VersionMs, fixed->dwFileVersionMS);
    EXPECT_EQ(facts.VersionLs, fixed->dwFileVersionLS);
    MODULEINFO moduleInfo = {};
    ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), module, &moduleInfo, sizeof moduleInfo));
    EXPECT_EQ(facts.ImageSize, moduleInfo.SizeOfImage);
}

TEST(ImageFactsTest, ImageWithoutVersionResource) {
    // This test program has no version resource.
    ImageFacts facts = ReadImageFacts(reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr)));
    EXPECT_FALSE(facts.HasVersion);
    // The size comes back even when there is no version, so HasVersion being false does not mean
    // that the headers went unread.
    EXPECT_GT(facts.ImageSize, 0u);
}

TEST_F(CrashReportTest, SecondReportWritesNothing) {
    record_.ExceptionCode = 0xC0000094;
    WriteCrashReport(&pointers_, "Unhandled Exception");
    std::string first(CurrentReport().Text, static_cast<size_t>(CurrentReport().Length));
    ASSERT_NE(first.find("Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"), std::string::npos);

    // A different code makes a second write visible, as the text would then change. The return
    // value is 0 both times and cannot tell the two calls apart.
    record_.ExceptionCode = EXCEPTION_BREAKPOINT;
    EXPECT_EQ(WriteCrashReport(&pointers_, "Exception"), 0);
    EXPECT_EQ(std::string(CurrentReport().Text, static_cast<size_t>(CurrentReport().Length)), first);
    EXPECT_TRUE(CurrentReport().Written);
}

TEST_F(CrashReportTest, WithoutExceptionRecordTheMessageFollowsTheSeparator) {
    // The flag decides, not the pointer: pointers_ is still passed, but no exception code line may
    // appear.
    CurrentReport().NoExceptionRecord = true;
    record_.ExceptionAddress = nullptr;
    WriteCrashReport(&pointers_, "RTC Failure #3\r\nsecond line");
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "//=====================================================");
    EXPECT_EQ(lines[2], "Message :  RTC Failure #3");
    EXPECT_EQ(lines[3], "second line");
    for (const std::string& line : lines) {
        EXPECT_NE(line.rfind("Exception code:", 0), 0u) << line;
    }
    // With no module at the address, section and offset are zero and the name is empty, which
    // leaves a space before the line break.
    EXPECT_NE(Report().find("\r\nFault address:  00000000 00:00000000 \r\n"), std::string::npos) << Report();
}

TEST(ExceptionCodeNames, OutsideTheTableTheSystemsText) {
    // Asking the system for the text at run time keeps the comparison independent of the Windows
    // language.
    char expected[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleA("NTDLL.DLL"),
                   0xC0000017, 0, expected, sizeof expected, nullptr);
    EXPECT_STREQ(ExceptionCodeName(0xC0000017), expected);
    EXPECT_STREQ(ExceptionCodeName(0xC0000005), "ACCESS_VIOLATION");
    const char* name = ExceptionCodeName(0xC0000094);
    EXPECT_STREQ(name, "INT_DIVIDE_BY_ZERO");
}

TEST(ModuleSections, CodeOfThisProgramAndNoModule) {
    char path[ModulePathSize] = "";
    int section = 0;
    DWORD offset = 0;
    ASSERT_TRUE(FindModuleSection(reinterpret_cast<void*>(&SomeCodeOfThisProgram), path, section, offset));
    char program[260];
    GetModuleFileNameA(nullptr, program, sizeof program);
    EXPECT_STREQ(path, program);
    EXPECT_EQ(section, 1);  // .text
    HMODULE self = GetModuleHandleA(nullptr);
    auto rva = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(&SomeCodeOfThisProgram) - reinterpret_cast<UINT_PTR>(self));
    // The offset counts from the start of the section, and the first section is expected at 0x1000
    // from the load address: a function at 0x1450 gives 0x450.
    EXPECT_EQ(offset, rva - 0x1000u);

    char none[ModulePathSize] = "";
    // Cleared so that the values of the successful call above cannot pass for results of this one.
    section = 0;
    offset = 0;
    EXPECT_FALSE(FindModuleSection(nullptr, none, section, offset));
    EXPECT_STREQ(none, "");
    EXPECT_EQ(section, 0);
}

TEST(LocalTime, NowFormatsAndBadTimeIsEmpty) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    char text[TimeTextSize];
    FormatLocalTime(now, text);
    EXPECT_GE(strlen(text), 14u) << text;
    FILETIME beforeDos = {0, 0};  // 1601: no DOS date for it
    // Filled with non-zero bytes, so an empty string afterwards proves that the function wrote the
    // terminator itself.
    memset(text, 'x', sizeof text);
    FormatLocalTime(beforeDos, text);
    EXPECT_STREQ(text, "");
}

}  // namespace
