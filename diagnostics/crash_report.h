// The crash report: gathers the failure's figures from the system and writes
// them, once per process, through the layout of crash_report_format.h.
#pragma once

#include <windows.h>

#include "crash_report_format.h"

constexpr int ModulePathSize = 260;
// The call stack shows at most this many frames, then one line with the count
// of the rest (counted up to MaxCountedFrames).
constexpr int MaxCallStackFrames = 256;
constexpr unsigned MaxCountedFrames = 1000000;

// The report reads the process of CrashGuardState.ProcessHandle: this one, or,
// in the crash reporter, the failed process it took over. Whose failure it is
// (process, thread) the report's record says (CurrentReport()).

// The lines for failures of other threads (kept in the reporter link) that
// are not in the report yet.
void WriteOtherFailures();

// Writes the whole report the first time; later calls write nothing. Always 0.
int WriteCrashReport(EXCEPTION_POINTERS* pointers, const char* message);

// Time, program and user, memory lines.
void WriteSystemInfo();

// The local time of a UTC file time, or the empty text when it cannot be converted.
void FormatLocalTime(const FILETIME& utc, char (&text)[TimeTextSize]);

// Never null: a name from the fixed table, else the system's text for the code.
const char* ExceptionCodeName(DWORD code);

// Module path, 1-based section and offset of a code address; false when no
// section of a loaded image holds it (the path may be filled all the same).
bool FindModuleSection(const void* address, char (&modulePath)[ModulePathSize], int& section,
                       DWORD& offset);

// Walks the stack of thread from context (which it changes) and writes the
// call-stack table: at most MaxCallStackFrames lines, ending where the frame
// address fails to grow.
void WriteCallStack(CONTEXT* context, HANDLE thread);

// What the report shows of a loaded image, read from its headers in memory.
struct ImageFacts {
    DWORD ImageSize;
    bool HasVersion;  // it has a version resource with a fixed part
    DWORD VersionMs;  // the file version's high and low double words
    DWORD VersionLs;
};
ImageFacts ReadImageFacts(const BYTE* base);
// The same for an image in another process (copied part by part).
ImageFacts ReadImageFacts(HANDLE process, const BYTE* base);
