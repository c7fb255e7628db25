/*
 * Lays out the lines of the crash report and collects them in one record. The Write functions take
 * figures that the caller has gathered and pass them to ReportPrintf, which echoes each piece to
 * standard output and appends it to the record's text. The Format functions only fill a buffer of
 * the caller's, so their result reaches the report when the caller writes it. The order of the
 * report's parts is therefore the order in which the caller makes these calls.
 */
#include "crash_report_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "reporter_link.h"

namespace {
// Static storage, so the record is there without any allocation at the time of the failure.
ReportRecord TheReport;
}  // namespace

// Gives the record itself, not a copy: the functions here append to its Text and Length, and the
// file code reads the process id and text from it.
ReportRecord& CurrentReport() {
    return TheReport;
}

namespace {

// Straight to the handle: the C run-time's buffered stdout would take heap for its
// buffer and lose the text when the error dialog terminates the process.
void EchoToStandardOutput(const char* text, int length) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // A program without a console can have a null handle here, and a failed query gives
    // INVALID_HANDLE_VALUE; the echo is then dropped while the report buffer still gets the text.
    if (output == nullptr || output == INVALID_HANDLE_VALUE || length <= 0) {
        return;
    }
    DWORD written = 0;
    WriteFile(output, text, static_cast<DWORD>(length), &written, nullptr);
}

void EchoLiteral(const char* text) {
    EchoToStandardOutput(text, static_cast<int>(strlen(text)));
}

// Keeps Length at most ReportBufferSize - 1 and the text terminated after every append. With 10
// bytes of room, a piece of 9 characters fits whole, while one of 10 is cut to 9 to leave the
// terminator its place. Once only the terminator fits, later pieces are dropped, so the start of
// the report is what survives.
void AppendToReportBuffer(const char* piece, int length) {
    ReportRecord& report = CurrentReport();
    int room = ReportBufferSize - report.Length;  // terminator included
    if (room <= 1) {
        return;
    }
    if (length < room) {
        memcpy(report.Text + report.Length, piece, static_cast<size_t>(length));
        report.Length += length;
    } else {
        memcpy(report.Text + report.Length, piece, static_cast<size_t>(room - 1));
        report.Length = ReportBufferSize - 1;
    }
    report.Text[report.Length] = '\0';
}

struct NamedCode {
    DWORD Code;
    const char* Name;
};

// Searched from top to bottom by KnownExceptionName, so the order of the entries does not matter
// as long as each code is listed once.
const NamedCode ExceptionNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

}  // namespace

// The one way into the report for the Write functions below. The piece is built on the stack, and
// whatever exceeds ReportPieceSize - 1 characters is cut, which can take the line end with it.
// Text from outside, such as messages and paths, must be passed as an argument and never as the
// format, or a percent sign in it would be read as a conversion.
void ReportPrintf(const char* format, ...) {
    char piece[ReportPieceSize];
    va_list arguments;
    va_start(arguments, format);
    int length = _vsnprintf(piece, sizeof piece - 1, format, arguments);
    va_end(arguments);
    // _vsnprintf gives -1 and no terminator when the piece is cut.
    if (length < 0 || length > static_cast<int>(sizeof piece) - 1) {
        length = static_cast<int>(sizeof piece) - 1;
    }
    piece[length] = '\0';

    // The markers frame each piece in the standard output only; they never enter the report's
    // text.
    EchoLiteral("<< Exception Start >>\n");
    EchoToStandardOutput(piece, length);
    EchoLiteral("<< Exception End >>\n");
    AppendToReportBuffer(piece, length);
    // Noted after every piece, so progress is counted per ReportPrintf call and not per finished
    // report.
    NoteGuardProgress();
}

// Null for a code outside the table, which lets the caller look for a name elsewhere.
const char* KnownExceptionName(DWORD code) {
    for (const NamedCode& entry : ExceptionNames) {
        if (entry.Code == code) {
            return entry.Name;
        }
    }
    return nullptr;
}

// Any started megabyte counts as a whole one: 0 bytes give 0, 1 byte gives 1, 1048576 give 1 and
// 1048577 give 2. The sum is 64-bit because memory totals can exceed 4 GB.
int MegabytesRoundedUp(ULONGLONG bytes) {
    return static_cast<int>((bytes + 1048575ULL) / 1048576ULL);
}

// Unpacks the packed DOS fields: day in bits 0-4, month in 5-8, years since 1980 in 9-15; seconds
// in bits 0-4, minutes in 5-10, hours in 11-15. Seconds are stored in steps of two, so odd ones
// are lost. Date 0x5D93 with time 0x01E3 gives "12/19/2026 00:15:06". The fields are not
// range-checked: a zero date comes out as 0/0/1980.
void FormatDosDateTime(WORD dosDate, WORD dosTime, char (&text)[TimeTextSize]) {
    int day = dosDate & 0x1F;
    int month = (dosDate >> 5) & 0x0F;
    int year = 1980 + ((dosDate >> 9) & 0x7F);
    int seconds = 2 * (dosTime & 0x1F);
    int minutes = (dosTime >> 5) & 0x3F;
    int hours = (dosTime >> 11) & 0x1F;
    snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", month, day, year, hours, minutes, seconds);
}

// Finds the first section that holds the offset from the image base, and numbers it from 1. With a
// second section starting at 0x2000, an rva of 0x2010 gives section 2 and offset 0x10. When
// nothing matches, section and offset keep the caller's values.
bool FindSectionOfOffset(const IMAGE_SECTION_HEADER* sections, int count, DWORD rva,
                         int& section, DWORD& offset) {
    for (int i = 0; i < count; ++i) {
        DWORD start = sections[i].VirtualAddress;
        // The sizes in memory and in the file can differ either way (zero-filled data, file
        // alignment), so the larger one is taken.
        DWORD length = sections[i].Misc.VirtualSize > sections[i].SizeOfRawData
                           ? sections[i].Misc.VirtualSize
                           : sections[i].SizeOfRawData;
        // The first test must stay in front: the subtraction is unsigned and would wrap for an rva
        // below start.
        if (rva >= start && rva - start <= length) {
            section = i + 1;
            offset = rva - start;
            return true;
        }
    }
    return false;
}

void WriteReportBanner() {
    ReportPrintf("---- Quillor Log File ----\r\n");
    ReportPrintf("//=====================================================\r\n");
}

// An access violation gets the kind of access and the address it touched; codeName is used for the
// other codes only, and a null name leaves the place blank.
void WriteExceptionLine(const EXCEPTION_RECORD& record, const char* codeName) {
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        // The first information word: 0 read, 8 execute (DEP), anything else a write.
        const ULONG_PTR access = record.ExceptionInformation[0];
        const char* direction = access == 0 ? "READING from" : access == 8 ? "EXECUTING at" : "WRITING to";
        ReportPrintf("Exception code: %08X (ACCESS VIOLATION) %s %08Xh\r\n",
                     static_cast<unsigned>(record.ExceptionCode), direction,
                     static_cast<unsigned>(record.ExceptionInformation[1]));
    } else {
        ReportPrintf("Exception code: %08X %s\r\n", static_cast<unsigned>(record.ExceptionCode),
                     codeName != nullptr ? codeName : "");
    }
}

// A null or empty message leaves the line out altogether.
void WriteMessageLine(const char* message) {
    if (message != nullptr && message[0] != '\0') {
        ReportPrintf("Message :  %s\r\n", message);
    }
}

void WriteTimeLine(const char* timeText) {
    ReportPrintf("Error occurred at %s.\r\n", timeText);
}

void WriteProgramLine(const char* programPath, const char* userName) {
    ReportPrintf("%s, run by %s.\r\n", programPath, userName);
}

// A null wineVersion means the Wine part is left out. The service pack must not be null; when it
// is empty, the space before it goes too, so the system text ends at the build number.
void WriteVersionLine(const char* programVersion, DWORD major, DWORD minor, DWORD build, const char* servicePack,
                      const char* wineVersion) {
    char system[160];
    snprintf(system, sizeof system, "Windows %u.%u.%u%s%s", static_cast<unsigned>(major), static_cast<unsigned>(minor),
             static_cast<unsigned>(build), servicePack[0] != '\0' ? " " : "", servicePack);
    if (wineVersion != nullptr) {
        ReportPrintf("Quillor %s on %s (Wine %s)\r\n", programVersion, system, wineVersion);
    } else {
        ReportPrintf("Quillor %s on %s\r\n", programVersion, system);
    }
}

// The virtual figures are those of this process's address space, the others those of the whole
// system, which is why the first line is labelled differently.
void WriteMemoryLines(const MEMORYSTATUSEX& memory) {
    ReportPrintf("Process Memory : %6d MB free out of %6d MB total\r\n",
                 MegabytesRoundedUp(memory.ullAvailVirtual), MegabytesRoundedUp(memory.ullTotalVirtual));
    ReportPrintf("Physical memory: %6d MB free out of %6d MB total\r\n",
                 MegabytesRoundedUp(memory.ullAvailPhys), MegabytesRoundedUp(memory.ullTotalPhys));
    ReportPrintf("Page(swap) file: %6d MB free out of %6d MB total\r\n",
                 MegabytesRoundedUp(memory.ullAvailPageFile), MegabytesRoundedUp(memory.ullTotalPageFile));
}

void WriteWorkingSetLine(SIZE_T workingSet, SIZE_T peakWorkingSet) {
    // 32-bit arithmetic, as the figures are SIZE_T on this target.
    ReportPrintf("This exe is using %d MB, peak use %d MB\r\n\r\n",
                 static_cast<int>((workingSet + 1048575u) / 1048576u),
                 static_cast<int>((peakWorkingSet + 1048575u) / 1048576u));
}

// The address is shown both as it was in memory and as section and offset, which stays the same
// wherever the module was loaded. For a module at 00400000 whose first section starts at 0x1000,
// address 00402234 gives 01:00001234.
void WriteFaultAddressLine(DWORD address, int section, DWORD offset, const char* modulePath) {
    ReportPrintf("Fault address:  %08X %02X:%08X %s\r\n", static_cast<unsigned>(address),
                 static_cast<unsigned>(section), static_cast<unsigned>(offset), modulePath);
}

void WriteThreadLine(DWORD threadId) {
    ReportPrintf("Failing thread id: %u\r\n", static_cast<unsigned>(threadId));
}

void WriteExceptionParametersLine(const EXCEPTION_RECORD& record) {
    DWORD count = record.NumberParameters;
    // The count comes from the record and may exceed the array, so the loop is limited to the
    // array's size while the line still shows the count as recorded.
    if (count > EXCEPTION_MAXIMUM_PARAMETERS) {
        count = EXCEPTION_MAXIMUM_PARAMETERS;
    }
    // The heading with a ten-digit count takes 32 characters, and each parameter a space and eight
    // digits, so 40 + 9 for each is enough.
    char line[40 + 9 * EXCEPTION_MAXIMUM_PARAMETERS];
    int length = snprintf(line, sizeof line, "Exception parameters: %u", static_cast<unsigned>(record.NumberParameters));
    for (DWORD i = 0; i < count && length > 0 && length < static_cast<int>(sizeof line); ++i) {
        length += snprintf(line + length, sizeof line - static_cast<size_t>(length), " %08X",
                           static_cast<unsigned>(record.ExceptionInformation[i]));
    }
    ReportPrintf("%s\r\n", line);
}

void WriteCodeBytesLine(const int (&bytes)[CodeByteCount]) {
    char line[40 + 3 * CodeByteCount];
    int length = snprintf(line, sizeof line, "Code bytes at the fault address:");
    for (int value : bytes) {
        if (value < 0) {
            length += snprintf(line + length, sizeof line - static_cast<size_t>(length), " ??");
        } else {
            length += snprintf(line + length, sizeof line - static_cast<size_t>(length), " %02X",
                               static_cast<unsigned>(value));
        }
    }
    ReportPrintf("%s\r\n", line);
}

// Uses the register fields of the 32-bit x86 CONTEXT, so it compiles for that target only.
void WriteRegisters(const CONTEXT& context) {
    ReportPrintf("\r\nRegisters:\r\n");
    ReportPrintf("EAX:%08X\r\nEBX:%08X\r\nECX:%08X\r\nEDX:%08X\r\nESI:%08X\r\nEDI:%08X\r\n",
                 static_cast<unsigned>(context.Eax), static_cast<unsigned>(context.Ebx),
                 static_cast<unsigned>(context.Ecx), static_cast<unsigned>(context.Edx),
                 static_cast<unsigned>(context.Esi), static_cast<unsigned>(context.Edi));
    ReportPrintf("CS:EIP:%04X:%08X\r\n", static_cast<unsigned>(context.SegCs),
                 static_cast<unsigned>(context.Eip));
    ReportPrintf("SS:ESP:%04X:%08X  EBP:%08X\r\n", static_cast<unsigned>(context.SegSs),
                 static_cast<unsigned>(context.Esp), static_cast<unsigned>(context.Ebp));
    ReportPrintf("DS:%04X  ES:%04X  FS:%04X  GS:%04X\r\n", static_cast<unsigned>(context.SegDs),
                 static_cast<unsigned>(context.SegEs), static_cast<unsigned>(context.SegFs),
                 static_cast<unsigned>(context.SegGs));
    ReportPrintf("Flags:%08X\r\n", static_cast<unsigned>(context.EFlags));
}

// The first two columns are ten characters wide, matching the "%08X  %08X  " that starts each
// frame text below.
void WriteCallStackHeading() {
    ReportPrintf("\r\nCall stack:\r\n");
    ReportPrintf("Address   Return    Function            SourceFile\r\n");
}

void WriteCallStackMissingLine(const char* reason) {
    ReportPrintf("\r\nCall stack: not available, %s.\r\n", reason);
}

void WriteRawStackHeading(DWORD esp) {
    ReportPrintf("\r\nRaw stack from ESP %08X:\r\n", static_cast<unsigned>(esp));
}

// The words are not looked at when readable is false. The format names four words, so it has to
// change together with RawStackWordsPerLine.
void WriteRawStackLine(DWORD address, const DWORD (&words)[RawStackWordsPerLine], bool readable) {
    if (!readable) {
        ReportPrintf("%08X  (unreadable)\r\n", static_cast<unsigned>(address));
        return;
    }
    ReportPrintf("%08X  %08X %08X %08X %08X\r\n", static_cast<unsigned>(address), static_cast<unsigned>(words[0]),
                 static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]), static_cast<unsigned>(words[3]));
}

// Each double word holds two parts, the high one first: 0x000A0000 and 0x4A610001 give
// "10.0.19041.1".
void FormatFileVersion(char (&text)[FileVersionTextSize], DWORD versionMs, DWORD versionLs) {
    snprintf(text, sizeof text, "%u.%u.%u.%u", static_cast<unsigned>(HIWORD(versionMs)),
             static_cast<unsigned>(LOWORD(versionMs)), static_cast<unsigned>(HIWORD(versionLs)),
             static_cast<unsigned>(LOWORD(versionLs)));
}

void WriteModulesHeading() {
    ReportPrintf("\r\nModules:\r\n");
}

// The second address is the first one past the image: base 10000000 with size 5000 (hex) prints
// 10000000-10005000. An empty version prints as "-", and the padding keeps the paths in one column
// unless a version is longer than 17 characters.
void WriteModuleLine(DWORD base, DWORD size, const char* fileVersion, const char* path) {
    ReportPrintf("%08X-%08X  %-17s %s\r\n", static_cast<unsigned>(base), static_cast<unsigned>(base + size),
                 fileVersion[0] != '\0' ? fileVersion : "-", path);
}

void WriteReportFileLine(const char* path) {
    ReportPrintf("This report is saved in %s\r\n", path);
}

// The quotes keep an empty path visible, as happens when no folder for the reports is known.
void WriteReportNotSavedLine(const char* path, DWORD error) {
    ReportPrintf("This report could not be saved in \"%s\": error %u.\r\n", path, static_cast<unsigned>(error));
}

void WriteFramesLeftOutLine(unsigned count) {
    ReportPrintf("... %u more frames left out\r\n", count);
}

void WriteOtherFailureLine(DWORD threadId, DWORD code) {
    ReportPrintf("Another thread also failed: thread id %u, exception code %08X\r\n", static_cast<unsigned>(threadId),
                 static_cast<unsigned>(code));
}

// Gives only a count, for failures that have no thread id or code to show.
void WriteOtherFailuresNotListedLine(long count) {
    ReportPrintf("%ld more threads also failed (not listed)\r\n", count);
}

// The step completes the sentence after "while writing", so callers pass a noun phrase for the
// part in progress. The leading line break separates it from a line that may have been left half
// written.
void WriteReportFailureLine(const char* step, DWORD code, DWORD address) {
    ReportPrintf("\r\nThe report could not be finished: exception %08X at %08X while writing %s.\r\n",
                 static_cast<unsigned>(code), static_cast<unsigned>(address), step);
}

void WriteReportStoppedLine(const char* step) {
    ReportPrintf("\r\nThe report could not be finished: its thread stopped while writing %s.\r\n", step);
}

// Builds the frame text without a line end, which FormatFrameLine adds. For example, pc 00401234,
// return address 00405678 and symbol Foo at 0x10 give "00401234  00405678  Foo+0x00000010".
void FormatFrameWithSymbol(char (&functionText)[CallStackTextSize], DWORD pc, DWORD returnAddress,
                           const char* symbolName, DWORD displacement) {
    char start[CallStackTextSize];
    wsprintfA(start, "%08X  %08X  ", static_cast<unsigned>(pc), static_cast<unsigned>(returnAddress));
    wsprintfA(functionText, "%s%hs+0x%08X", start, symbolName, static_cast<unsigned>(displacement));
}

// The form for a frame without a symbol: section and offset take the name's place, such as
// "0001:00000234" followed by the module path, so the function can still be looked up in a link
// map.
void FormatFrameWithSection(char (&functionText)[CallStackTextSize], DWORD pc, DWORD returnAddress,
                            int section, DWORD offset, const char* modulePath) {
    char start[CallStackTextSize];
    wsprintfA(start, "%08X  %08X  ", static_cast<unsigned>(pc), static_cast<unsigned>(returnAddress));
    wsprintfA(functionText, "%s %04X:%08X %s", start, static_cast<unsigned>(section),
              static_cast<unsigned>(offset), modulePath);
}

// Adds the source position and the line end. The frame text is padded to 65 characters so that
// source files line up; a longer text is not cut and just pushes its file to the right. With a
// null sourceFile, lineNumber is ignored.
void FormatFrameLine(char (&line)[CallStackTextSize], const char* functionText,
                     const char* sourceFile, unsigned lineNumber) {
    if (sourceFile != nullptr) {
        wsprintfA(line, "%-65s %s line %u\r\n", functionText, sourceFile, lineNumber);
    } else {
        wsprintfA(line, "%s\r\n", functionText);
    }
}
