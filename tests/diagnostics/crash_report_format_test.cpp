// The report's lines from fixed figures, and the limits of CurrentReport().Text.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "crash_report_file.h"
#include "crash_report_format.h"
#include "report_state_fixture.h"

namespace {

using ReportTextTest = ReportStateTest;

// Windows describes an access violation with two parameters: the kind of access (0 read, 1 write,
// 8 execute) and the address. The count is 2 for other codes as well, with zeros unless given.
EXCEPTION_RECORD Record(DWORD code, ULONG_PTR info0 = 0, ULONG_PTR info1 = 0) {
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = code;
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = info0;
    record.ExceptionInformation[1] = info1;
    return record;
}

// Access violations get their own wording and ignore CodeName. Other codes print the name after a
// space, and that space stays when the name is empty, as the last case shows.
TEST_F(ReportTextTest, ExceptionLines) {
    struct Case {
        const char* Name;
        EXCEPTION_RECORD Record;
        const char* CodeName;
        const char* Expected;
    } cases[] = {
        {"write to 0", Record(0xC0000005, 1, 0), "",
         "Exception code: C0000005 (ACCESS VIOLATION) WRITING to 00000000h\r\n"},
        {"read", Record(0xC0000005, 0, 0x1234ABCD), "",
         "Exception code: C0000005 (ACCESS VIOLATION) READING from 1234ABCDh\r\n"},
        {"execute (a call through null)", Record(0xC0000005, 8, 0), "",
         "Exception code: C0000005 (ACCESS VIOLATION) EXECUTING at 00000000h\r\n"},
        {"named code", Record(0xC0000094), "INT_DIVIDE_BY_ZERO", "Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"},
        {"unknown code, no text", Record(0xE0001234), "", "Exception code: E0001234 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case is compared with the whole report, so the state is set up again; otherwise the
        // lines of earlier cases would still stand in front.
        SetUp();
        WriteExceptionLine(c.Record, c.CodeName);
        EXPECT_EQ(Report(), c.Expected);
    }
}

// A code outside the table gives null, not an empty string, so callers must check before printing
// the result.
TEST(ExceptionNames, TableAndOutside) {
    EXPECT_STREQ(KnownExceptionName(0xC0000094), "INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(KnownExceptionName(0x80000001), "GUARD_PAGE");
    EXPECT_STREQ(KnownExceptionName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_EQ(KnownExceptionName(0xC0000017), nullptr);
}

// A single byte over a megabyte counts as another whole one: 1048577 gives 2, while 1048576 stays
// 1. The ULL keeps the last product, 2 to the power 32, from overflowing int before the call.
TEST(MemoryFigures, RoundUpToWholeMegabytes) {
    EXPECT_EQ(MegabytesRoundedUp(0), 0);
    EXPECT_EQ(MegabytesRoundedUp(1), 1);
    EXPECT_EQ(MegabytesRoundedUp(1048576), 1);
    EXPECT_EQ(MegabytesRoundedUp(1048577), 2);
    EXPECT_EQ(MegabytesRoundedUp(4ULL * 1024 * 1048576), 4096);  // beyond 32 bits of bytes
}

// Sizes are right-aligned in six columns, and 123456 fills them exactly. One byte short of 3 MB
// still prints 3, and 1048577 prints 2, so the rounding up applies to these lines too.
TEST_F(ReportTextTest, MemoryAndWorkingSetLines) {
    MEMORYSTATUSEX memory = {};
    memory.ullAvailVirtual = 1048576;
    memory.ullTotalVirtual = 1048577;
    memory.ullAvailPhys = 0;
    memory.ullTotalPhys = 8ULL * 1024 * 1048576;
    memory.ullAvailPageFile = 3 * 1048576 - 1;
    memory.ullTotalPageFile = 123456 * 1048576ULL;
    WriteMemoryLines(memory);
    WriteWorkingSetLine(1048576, 1048577);
    EXPECT_EQ(Report(),
              "Process Memory :      1 MB free out of      2 MB total\r\n"
              "Physical memory:      0 MB free out of   8192 MB total\r\n"
              "Page(swap) file:      3 MB free out of 123456 MB total\r\n"
              "This exe is using 1 MB, peak use 2 MB\r\n\r\n");
}

TEST(LocalTimeText, MonthFirstAndEvenSeconds) {
    FILETIME fileTime;
    WORD date = 0;
    WORD time = 0;
    // The third field is the day of the week, which SystemTimeToFileTime ignores; the day of the
    // month is the fourth.
    SYSTEMTIME when = {2013, 3, 4, 7, 9, 5, 7, 0};  // 7 March 2013, 9:05:07
    ASSERT_TRUE(SystemTimeToFileTime(&when, &fileTime));
    ASSERT_TRUE(FileTimeToDosDateTime(&fileTime, &date, &time));
    char text[TimeTextSize];
    // Filled with a letter so that a missing terminator shows up as trailing x characters in the
    // comparison.
    memset(text, 'x', sizeof text);
    FormatDosDateTime(date, time, text);
    // DOS time stores seconds halved, so 7 becomes 3 and comes back as 6. Month and day have no
    // leading zero, but the hour does.
    EXPECT_STREQ(text, "3/7/2013 09:05:06");

    SYSTEMTIME late = {2099, 12, 4, 31, 23, 59, 59, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&late, &fileTime));
    ASSERT_TRUE(FileTimeToDosDateTime(&fileTime, &date, &time));
    FormatDosDateTime(date, time, text);
    EXPECT_STREQ(text, "12/31/2099 23:59:58");
}

// Empty strings leave the fixed text in place: the time line becomes "at ." and the last fault
// line ends in a space. Section and offset are padded to two and eight digits, so section 1 with
// offset 0x234 reads 01:00000234.
TEST_F(ReportTextTest, SystemLinesAndFaultAddress) {
    WriteTimeLine("");
    WriteProgramLine("C:\\q\\Quillor.exe", "Unknown");
    WriteFaultAddressLine(0x00401234, 1, 0x234, "C:\\q\\Quillor.exe");
    WriteFaultAddressLine(0, 0, 0, "");
    EXPECT_EQ(Report(),
              "Error occurred at .\r\n"
              "C:\\q\\Quillor.exe, run by Unknown.\r\n"
              "Fault address:  00401234 01:00000234 C:\\q\\Quillor.exe\r\n"
              "Fault address:  00000000 00:00000000 \r\n");
}

// Null and empty text both write nothing at all, not even the label, so the report holds just the
// third call's line.
TEST_F(ReportTextTest, MessageLineOnlyWithText) {
    WriteMessageLine(nullptr);
    WriteMessageLine("");
    WriteMessageLine("Exception");
    EXPECT_EQ(Report(), "Message :  Exception\r\n");
}

// Each general register holds a repeated digit of its own, so a value printed under the wrong name
// stands out. Eax and its neighbours exist only in the 32-bit x86 CONTEXT, so this test builds for
// that target alone. Segments print as four digits, the rest as eight.
TEST_F(ReportTextTest, Registers) {
    CONTEXT context = {};
    context.Eax = 0x11111111;
    context.Ebx = 0x22222222;
    context.Ecx = 0x33333333;
    context.Edx = 0x44444444;
    context.Esi = 0x55555555;
    context.Edi = 0x66666666;
    context.SegCs = 0x23;
    context.Eip = 0x00401000;
    context.SegSs = 0x2B;
    context.Esp = 0x0012FF00;
    context.Ebp = 0x0012FF40;
    context.SegDs = 0x2B;
    context.SegEs = 0x2B;
    context.SegFs = 0x53;
    context.SegGs = 0x2B;
    context.EFlags = 0x246;
    WriteRegisters(context);
    EXPECT_EQ(Report(),
              "\r\nRegisters:\r\n"
              "EAX:11111111\r\nEBX:22222222\r\nECX:33333333\r\nEDX:44444444\r\nESI:55555555\r\nEDI:66666666\r\n"
              "CS:EIP:0023:00401000\r\n"
              "SS:ESP:002B:0012FF00  EBP:0012FF40\r\n"
              "DS:002B  ES:002B  FS:0053  GS:002B\r\n"
              "Flags:00000246\r\n");
}

TEST(CallStackLines, SixtyFiveColumnsAndLonger) {
    char functionText[CallStackTextSize];
    char line[CallStackTextSize];

    FormatFrameWithSymbol(functionText, 0x00401234, 0x00405678, "Run", 0x1C);
    EXPECT_STREQ(functionText, "00401234  00405678  Run+0x0000001C");
    FormatFrameLine(line, functionText, "C:/src/app_run.cpp", 42);
    std::string expected = "00401234  00405678  Run+0x0000001C";
    // The function text is 34 characters long, so 31 spaces bring it to column 65; one more space
    // then separates the source file.
    expected.append(65 - expected.size(), ' ');
    expected += " C:/src/app_run.cpp line 42\r\n";
    EXPECT_EQ(line, expected);

    // With 80 letters the function text is 111 characters, past the column: it must be neither cut
    // nor padded, and a single space still comes before the file.
    std::string longName(80, 'n');
    FormatFrameWithSymbol(functionText, 1, 2, longName.c_str(), 0);
    FormatFrameLine(line, functionText, "a.cpp", 7);
    EXPECT_EQ(line, "00000001  00000002  " + longName + "+0x00000000 a.cpp line 7\r\n");

    FormatFrameWithSection(functionText, 0x7BC41234, 0x7BC45678, 2, 0x1234, "C:\\windows\\system32\\user32.dll");
    // A null source file means no padding and no line number; the line ends straight after the
    // function text.
    FormatFrameLine(line, functionText, nullptr, 0);
    EXPECT_STREQ(line, "7BC41234  7BC45678   0002:00001234 C:\\windows\\system32\\user32.dll\r\n");
}

// The second call gets text that is already as long as the first could make it, so adding a file
// and line number must respect the limit again. strlen also relies on both results being
// terminated.
TEST(CallStackLines, AtMost1023Characters) {
    std::string hugeName(2000, 'h');
    char functionText[CallStackTextSize];
    char line[CallStackTextSize];
    FormatFrameWithSymbol(functionText, 1, 2, hugeName.c_str(), 0);
    EXPECT_LE(strlen(functionText), 1023u);
    FormatFrameLine(line, functionText, "a.cpp", 7);
    EXPECT_LE(strlen(line), 1023u);
}

// Section numbers start at 1, and both ends of a section belong to it. The first runs from 0x1000
// for 0x1000 bytes, so 0x2000 is its end and also the second one's start; the lookup gives section
// 1, offset 0x1000. 0x2100 is still in section 2, 0x2101 in none.
TEST(SectionLookup, BothEndsCountAndTheFirstWins) {
    IMAGE_SECTION_HEADER sections[3] = {};
    sections[0].VirtualAddress = 0x1000;
    sections[0].Misc.VirtualSize = 0x800;
    sections[0].SizeOfRawData = 0x1000;  // the larger of the two counts
    sections[1].VirtualAddress = 0x2000;
    sections[1].Misc.VirtualSize = 0x100;
    sections[2].VirtualAddress = 0x4000;
    sections[2].Misc.VirtualSize = 0x10;
    struct Case {
        DWORD Rva;
        bool Found;
        int Section;
        DWORD Offset;
    } cases[] = {
        {0x0FFF, false, 0, 0}, {0x1000, true, 1, 0},     {0x2000, true, 1, 0x1000},  // shared end: first wins
        {0x2001, true, 2, 1},  {0x2100, true, 2, 0x100}, {0x2101, false, 0, 0},
        {0x4010, true, 3, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rva " << std::hex << c.Rva);
        // Reset for each case, because a failed lookup is expected to leave or set both at 0.
        int section = 0;
        DWORD offset = 0;
        EXPECT_EQ(FindSectionOfOffset(sections, 3, c.Rva, section, offset), c.Found);
        EXPECT_EQ(section, c.Section);
        EXPECT_EQ(offset, c.Offset);
    }
}

TEST_F(ReportTextTest, BufferKeepsAtMost65535Characters) {
    std::string piece(1000, 'a');
    // 70,000 characters are offered: 65 pieces take 65,000, the next has room for 535, and the
    // rest are dropped. The terminator sits at index 65535, so the buffer needs one more character
    // than its longest text.
    for (int i = 0; i < 70; ++i) {
        ReportPrintf("%s", piece.c_str());
    }
    EXPECT_EQ(CurrentReport().Length, 65535);
    EXPECT_EQ(CurrentReport().Text[65535], '\0');
    EXPECT_EQ(strlen(CurrentReport().Text), 65535u);
    ReportPrintf("more");
    EXPECT_EQ(CurrentReport().Length, 65535);
    // The last kept character must be the old one; a late piece may not overwrite the end of a
    // full buffer.
    EXPECT_EQ(CurrentReport().Text[65534], 'a');
}

TEST_F(ReportTextTest, ExactFitThenDropped) {
    // 65,532 characters would fit in the report, but one call formats into a smaller piece buffer
    // first, so that size sets the limit here.
    std::string piece(65535 - 3, 'b');
    ReportPrintf("%s", piece.c_str());  // cut to the piece buffer
    EXPECT_EQ(CurrentReport().Length, ReportPieceSize - 1);
    // Length equal to strlen shows that the cut piece was added by its real length; counting its
    // terminator too would hide all later text behind a null character.
    EXPECT_EQ(strlen(CurrentReport().Text), ReportPieceSize - 1u) << "no terminator inside the cut piece";
    SetUp();
    // Filled in steps of 1000 because a single large call would be cut: 65 times 1000 plus 535 is
    // exactly 65,535.
    for (int i = 0; i < 65; ++i) {
        ReportPrintf("%s", std::string(1000, 'c').c_str());
    }
    ReportPrintf("%s", std::string(535, 'd').c_str());  // exactly fills 65,535
    EXPECT_EQ(CurrentReport().Length, 65535);
    EXPECT_EQ(CurrentReport().Text[65534], 'd');
    ReportPrintf("e");
    EXPECT_EQ(CurrentReport().Length, 65535);
    EXPECT_EQ(CurrentReport().Text[65535], '\0');
}

// Each piece goes to standard output between the marker lines, as text, never
// as a format.
TEST_F(ReportTextTest, EchoesEachPieceBetweenMarkers) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // Nothing reads until both pieces are written, on this same thread, so the pipe asks for a
    // buffer large enough to hold them without blocking.
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 65536));
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    // The text itself contains %s. If the formatted piece were used as a format again, it would
    // look for an argument that is not there.
    ReportPrintf("%s", "100%s\r\n");
    ReportPrintf("n=%d\r\n", 5);
    // Restored before any check runs, so that GoogleTest's own output does not go into the pipe.
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    // ReadFile reports the end of a pipe only once its write handles are closed; left open, the
    // loop below would wait forever after the last piece.
    CloseHandle(writeEnd);
    std::string echoed;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        echoed.append(chunk, got);
    }
    CloseHandle(readEnd);
    EXPECT_EQ(echoed,
              "<< Exception Start >>\n100%s\r\n<< Exception End >>\n"
              "<< Exception Start >>\nn=5\r\n<< Exception End >>\n");
    // The markers belong to the echo alone; the stored report has just the pieces, one after the
    // other.
    EXPECT_EQ(Report(), "100%s\r\nn=5\r\n");
}

}  // namespace

TEST_F(ReportTextTest, ParametersCodeBytesAndModules) {
    EXCEPTION_RECORD record = {};
    record.NumberParameters = 3;
    record.ExceptionInformation[0] = 8;
    record.ExceptionInformation[1] = 0x1234;
    record.ExceptionInformation[2] = 0xC0000022;
    WriteExceptionParametersLine(record);
    // The array still holds the three earlier values, but a count of 0 must keep them out of the
    // line.
    record.NumberParameters = 0;
    WriteExceptionParametersLine(record);
    int bytes[CodeByteCount];
    for (int i = 0; i < CodeByteCount; ++i) {
        bytes[i] = i < 2 ? 0xC3 - i : -1;
    }
    WriteCodeBytesLine(bytes);
    char version[FileVersionTextSize];
    // Each argument packs two 16-bit numbers, high half first: 0x000A and 0 give 10.0, 0x4A61 and
    // 1 give 19041.1.
    FormatFileVersion(version, 0x000A0000, 0x4A610001);
    // The second argument is a size, while the line prints the end: 7B600000 plus 156000 is
    // 7B756000, the first address after the module.
    WriteModuleLine(0x7B600000, 0x156000, version, "C:\\windows\\system32\\kernel32.dll");
    // An empty version prints as a dash, padded so that the path starts in the same column as on
    // the line above.
    WriteModuleLine(0x00400000, 0x67000, "", "C:\\q\\Quillor.exe");
    WriteOtherFailuresNotListedLine(41);
    EXPECT_EQ(Report(),
              "Exception parameters: 3 00000008 00001234 C0000022\r\n"
              "Exception parameters: 0\r\n"
              "Code bytes at the fault address: C3 C2 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??\r\n"
              "7B600000-7B756000  10.0.19041.1      C:\\windows\\system32\\kernel32.dll\r\n"
              "00400000-00467000  -                 C:\\q\\Quillor.exe\r\n"
              "41 more threads also failed (not listed)\r\n");
}

// The optional parts take their spacing with them: an empty service pack or a null Wine version
// leaves no stray space or brackets.
TEST_F(ReportTextTest, VersionLineWithAndWithoutWine) {
    WriteVersionLine("1.0.0", 6, 1, 7601, "Service Pack 1", "8.0");
    WriteVersionLine("1.0.0", 10, 0, 19045, "", nullptr);
    EXPECT_EQ(Report(),
              "Quillor 1.0.0 on Windows 6.1.7601 Service Pack 1 (Wine 8.0)\r\n"
              "Quillor 1.0.0 on Windows 10.0.19045\r\n");
}

// Date and time run from year to second with leading zeros, so sorting by name also sorts by time.
// The process id is plain decimal and tells apart reports written in the same second by different
// processes.
TEST(ReportFileName, DateTimeAndProcessId) {
    SYSTEMTIME time = {};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    time.wSecond = 7;
    wchar_t name[64];
    FormatReportFileName(time, 1234, name);
    EXPECT_STREQ(name, L"2026-03-07_090507_pid1234.txt");
}
