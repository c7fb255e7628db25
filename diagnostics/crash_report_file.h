// The crash report kept on disk: each report goes to a text file of its own in
// "%LOCALAPPDATA%\Quillor\Crash Reports\", named by the local date, time and
// process id, before any window shows it, so that closing the dialog loses
// nothing. The report's last line names the file (or says why it could not be
// written).
#pragma once

#include <windows.h>

constexpr int ReportFilePathSize = 520;  // UTF-16 characters

// The file's name for a failure at that local time in that process:
// "2026-12-19_001507_pid1234.txt".
void FormatReportFileName(const SYSTEMTIME& localTime, DWORD processId, wchar_t (&name)[64]);

// The folder that holds the reports: LOCALAPPDATA's, or the shell's local
// application-data folder when the variable is not set. False when neither is known.
bool ReportFolder(wchar_t (&folder)[ReportFilePathSize]);

// Creates the file on the first call (the folders too), appends the line that
// names it to the report, and writes the whole report into it; later calls
// write the report again (it grows when other threads fail meanwhile).
void SaveCrashReport();

// In the crash reporter: the file that the failed process opened already (a
// handle of the reporter's own), which then holds the reporter's report.
void AdoptReportFile(HANDLE file, const char* path);

// The file's path as the report names it (ANSI), or the empty text before the
// first save.
const char* CrashReportFilePath();
