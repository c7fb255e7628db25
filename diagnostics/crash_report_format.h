// The crash report's text: the process-wide report buffer, the one way text gets
// into it (ReportPrintf), and the layout of every line. Nothing here asks the
// system for a figure; crash_report.cpp gathers them and hands them in.
// Every buffer is fixed in size and every format bounded: no heap on this path.
#pragma once

#include <windows.h>

constexpr int ReportBufferSize = 65536;  // holds at most 65,535 characters
constexpr int ReportPieceSize = 2000;
constexpr int TimeTextSize = 112;
constexpr int CallStackTextSize = 1024;  // wsprintfA never writes more

// Everything the report keeps from one call to the next, in one record: its
// text and flags, and whose failure it describes, set by the one thread that
// writes the report. All zero at load; nothing clears the text.
struct ReportRecord {
    char Text[ReportBufferSize];  // kept terminated
    int Length;
    bool Written;            // a report was begun; later requests write nothing
    bool NoExceptionRecord;  // the failure has a made-up record (code 0)
    DWORD ProcessId;         // whose failure: 0 for this process
    HANDLE Thread;           // its thread, for the stack walk; null: the caller
    DWORD ThreadId;          // 0: the caller
    bool ThreadEnded;        // the failing thread is gone: no registers, call stack or raw stack
    // The symbol handler may not be used (it did not finish its set-up): the
    // report then has no call stack.
    bool WithoutSymbols;
    const char* volatile Step;  // the part being written, for the line that says where it stopped
    long OtherFailuresWritten;  // other threads' failures listed
    long OtherFailuresCounted;  // and beyond those, counted
};

ReportRecord& CurrentReport();

// Formats one piece, echoes it to standard output between the marker lines and
// appends what fits of it to CurrentReport().Text.
void ReportPrintf(const char* format, ...);

// The name for a code of the fixed table, or null when the code is not in it.
const char* KnownExceptionName(DWORD code);

// Whole MiB, rounded up, as the memory lines show them.
int MegabytesRoundedUp(ULONGLONG bytes);

// "%d/%d/%d %02d:%02d:%02d" (month/day/year) from a DOS date and time.
void FormatDosDateTime(WORD dosDate, WORD dosTime, char (&text)[TimeTextSize]);

// The 1-based section whose range holds rva (both ends count, the first wins).
bool FindSectionOfOffset(const IMAGE_SECTION_HEADER* sections, int count, DWORD rva,
                         int& section, DWORD& offset);

void WriteReportBanner();
void WriteExceptionLine(const EXCEPTION_RECORD& record, const char* codeName);
void WriteMessageLine(const char* message);
void WriteTimeLine(const char* timeText);
void WriteProgramLine(const char* programPath, const char* userName);
// "Quillor 1.0.0 on Windows 6.1.7601 Service Pack 1 (Wine 8.0)": servicePack may
// be empty, wineVersion null when the system is not Wine.
void WriteVersionLine(const char* programVersion, DWORD major, DWORD minor, DWORD build, const char* servicePack,
                      const char* wineVersion);
void WriteMemoryLines(const MEMORYSTATUSEX& memory);
void WriteWorkingSetLine(SIZE_T workingSet, SIZE_T peakWorkingSet);
void WriteFaultAddressLine(DWORD address, int section, DWORD offset, const char* modulePath);
// The failing thread, every exception parameter, the bytes at the fault
// address (values 0-255, -1 for a byte that cannot be read).
void WriteThreadLine(DWORD threadId);
void WriteExceptionParametersLine(const EXCEPTION_RECORD& record);
constexpr int CodeByteCount = 16;
void WriteCodeBytesLine(const int (&bytes)[CodeByteCount]);
void WriteRegisters(const CONTEXT& context);
// In place of the call stack when dbghelp cannot walk it: one line, why.
void WriteCallStackMissingLine(const char* reason);
// The raw stack from ESP: lines of four words; a line that cannot be read says so.
constexpr int RawStackWordsPerLine = 4;
void WriteRawStackHeading(DWORD esp);
void WriteRawStackLine(DWORD address, const DWORD (&words)[RawStackWordsPerLine], bool readable);
// The loaded modules: range, file version (empty: none) and path.
constexpr int FileVersionTextSize = 32;
void FormatFileVersion(char (&text)[FileVersionTextSize], DWORD versionMs, DWORD versionLs);
void WriteModulesHeading();
void WriteModuleLine(DWORD base, DWORD size, const char* fileVersion, const char* path);
// Where the report was saved, or why it was not.
void WriteReportFileLine(const char* path);
void WriteReportNotSavedLine(const char* path, DWORD error);
void WriteCallStackHeading();
// After the call stack's last shown line, when the walk was cut.
void WriteFramesLeftOutLine(unsigned count);
// A failure of another thread while the first one is being reported.
void WriteOtherFailureLine(DWORD threadId, DWORD code);
// Failures of further threads beyond the ones listed, since the last such line.
void WriteOtherFailuresNotListedLine(long count);
// Ends a report whose building faulted: which part was being written, and the fault.
void WriteReportFailureLine(const char* step, DWORD code, DWORD address);
// Ends a report whose thread stopped (it waited for a lock the failing thread holds).
void WriteReportStoppedLine(const char* step);

// One call-stack line, in two steps: the function text (symbol and displacement,
// or the module's section and offset when there is no symbol), then the line
// with the source place when there is one (sourceFile null when there is not).
void FormatFrameWithSymbol(char (&functionText)[CallStackTextSize], DWORD pc, DWORD returnAddress,
                           const char* symbolName, DWORD displacement);
void FormatFrameWithSection(char (&functionText)[CallStackTextSize], DWORD pc, DWORD returnAddress,
                            int section, DWORD offset, const char* modulePath);
void FormatFrameLine(char (&line)[CallStackTextSize], const char* functionText,
                     const char* sourceFile, unsigned lineNumber);
