// The whole report from a fixed exception record, written once per process.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "crash_guard_state.h"
#include "crash_report.h"
#include "report_state_fixture.h"

namespace {

// Passes WriteCrashReport an exception record and context owned by the fixture, so a whole report
// can be checked without a real fault. A test fills record_, calls the writer with pointers_, and
// then reads the global ReportBuffer, usually split by Lines. Values that depend on the machine,
// such as program path and user name, are fetched from Windows for comparison. The tests at the
// end call the code name, module section and local time helpers directly.
class CrashReportTest : public ReportStateTest {
protected:
    // The base class goes first, so the settings made here are the ones the test sees.
    // GetCurrentProcess returns a pseudo handle that needs no closing.
    void SetUp() override {
        ReportStateTest::SetUp();
        CrashGuardState.SymbolsReady = false;  // no symbol handler in this program
        CrashGuardState.ProcessHandle = GetCurrentProcess();
        record_ = {};
        context_ = {};
        pointers_ = {&record_, &context_};
    }

    // Splits at each CR LF pair and keeps blank lines, so an index matches the line's place in the
    // report.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string text(ReportBuffer, static_cast<size_t>(ReportLength));
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        // Text after the last line break would not be in the result; this check reports it instead
        // of losing it silently.
        EXPECT_EQ(start, text.size()) << "the report ends with a line break";
        return lines;
    }

    EXCEPTION_RECORD record_;
    CONTEXT context_;
    EXCEPTION_POINTERS pointers_;
};

// Never called; only its address is used, as a code location inside this executable. The attribute
// and the empty asm statement keep it a real function.
__attribute__((noinline)) void SomeCodeOfThisProgram() {
    asm volatile("");
}

TEST_F(CrashReportTest, LinesInOrderWithoutSymbols) {
    record_.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record_.NumberParameters = 2;
    // The value 1 means a write. The second information value stays 0 from SetUp, which gives the
    // address 00000000h in the report.
    record_.ExceptionInformation[0] = 1;
    record_.ExceptionAddress = reinterpret_cast<void*>(&SomeCodeOfThisProgram);
    // Zero is EXCEPTION_CONTINUE_SEARCH, which lets Windows go on looking for a handler.
    EXPECT_EQ(WriteCrashReport(&pointers_, "Exception"), 0);

    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "---- Quillor Log File ----");
    EXPECT_EQ(lines[1], "//=====================================================");
    EXPECT_EQ(lines[2], "Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h");
    EXPECT_EQ(lines[3], "Message :  Exception");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line has this prefix.
    EXPECT_EQ(lines[4].rfind("Error occurred at ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[4].back(), '.');

    char program[260];
    GetModuleFileNameA(nullptr, program, sizeof program);
    char user[200];
    DWORD userLength = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &userLength));
    EXPECT_EQ(lines[5], std::string(program) + ", run by " + user + ".");
    EXPECT_EQ(lines[6].rfind("Process Memory : ", 0), 0u);
    EXPECT_EQ(lines[7].rfind("Physical memory: ", 0), 0u);
    EXPECT_EQ(lines[8].rfind("Page(swap) file: ", 0), 0u);
    EXPECT_EQ(lines[9].rfind("This exe is using ", 0), 0u);
    // The blank line comes from the double line break that ends the working set line.
    EXPECT_EQ(lines[10], "");

    char expectedFault[400];
    // The offset after the section number depends on how the program was linked, so the expected
    // text stops at the colon.
    snprintf(expectedFault, sizeof expectedFault, "Fault address:  %08X 01:", 
             static_cast<unsigned>(reinterpret_cast<UINT_PTR>(record_.ExceptionAddress)));
    ASSERT_EQ(lines.size(), 12u) << "no registers or call stack without symbols";
    EXPECT_EQ(lines[11].rfind(expectedFault, 0), 0u) << lines[11];
    EXPECT_NE(lines[11].find(std::string(" ") + program), std::string::npos) << lines[11];
}

TEST_F(CrashReportTest, SecondReportWritesNothing) {
    record_.ExceptionCode = 0xC0000094;
    WriteCrashReport(&pointers_, "Unhandled Exception");
    std::string first(ReportBuffer, static_cast<size_t>(ReportLength));
    ASSERT_NE(first.find("Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"), std::string::npos);

    // A different code would change the text if a second report were written, so the unchanged
    // buffer shows that the call added nothing.
    record_.ExceptionCode = EXCEPTION_BREAKPOINT;
    EXPECT_EQ(WriteCrashReport(&pointers_, "Exception"), 0);
    EXPECT_EQ(std::string(ReportBuffer, static_cast<size_t>(ReportLength)), first);
    EXPECT_TRUE(ReportWritten);
}

// The flag alone suppresses the exception code line, even though pointers_ still leads to a
// record. The line break inside the message goes through as it is, so the message fills two
// entries of Lines.
TEST_F(CrashReportTest, WithoutExceptionRecordTheMessageFollowsTheSeparator) {
    NoExceptionRecord = true;
    // A null address lies in no module, hence the zeros and the empty path in the last line.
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
    EXPECT_EQ(lines.back(), "Fault address:  00000000 00:00000000 ");
}

TEST(ExceptionCodeNames, OutsideTheTableTheSystemsText) {
    char expected[512] = "";
    // The text comes from ntdll's message table and can vary with the system, so it is fetched
    // here rather than written out. IGNORE_INSERTS is needed because no arguments are passed for
    // placeholders.
    FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleA("NTDLL.DLL"),
                   0xC0000017, 0, expected, sizeof expected, nullptr);
    EXPECT_STREQ(ExceptionCodeName(0xC0000017), expected);
    // This name has an underscore, unlike the wording "ACCESS VIOLATION" in the report's exception
    // line.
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
    // The offset counts from the section's start, which this program has at 0x1000: a function at
    // 0x1450 from the module base would give 0x450.
    EXPECT_EQ(offset, rva - 0x1000u);

    char none[ModulePathSize] = "";
    section = 0;
    offset = 0;
    // No module contains address 0, so the lookup fails and the path and section number are still
    // empty and zero afterwards.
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
    // DOS dates begin in 1980, so the conversion fails. The filler shows that the formatter then
    // writes an empty string itself.
    FILETIME beforeDos = {0, 0};  // 1601: no DOS date for it
    memset(text, 'x', sizeof text);
    FormatLocalTime(beforeDos, text);
    EXPECT_STREQ(text, "");
}

}  // namespace
