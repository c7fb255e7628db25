/*
 * Puts the text of CurrentReport() on disk and keeps the file open, so that a later save can
 * replace it with a longer report. The first SaveCrashReport uses the handle given to
 * AdoptReportFile or else opens a new file, and adds the line about the file to the report before
 * the text is written. Later saves only rewrite the file through the same handle.
 */
#include "crash_report_file.h"

#include <shlobj.h>

#include <cwchar>

#include "crash_report.h"
#include "crash_report_format.h"
#include "reporter_link.h"

namespace {

HANDLE ReportFile = INVALID_HANDLE_VALUE;
bool SaveTried;
// Two bytes for each UTF-16 character, as a double-byte ANSI code page can need.
char ReportFilePathText[ReportFilePathSize * 2];

// False when the part had to be cut; the path then holds what fitted, still terminated.
bool AppendPart(wchar_t (&path)[ReportFilePathSize], const wchar_t* part) {
    return wcsncat_s(path, ReportFilePathSize, part, _TRUNCATE) == 0;
}

// Each folder of the path in turn; one that exists already is fine.
bool MakeFolder(const wchar_t* folder) {
    return CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Opens a new file for the report; the error code when it cannot.
DWORD OpenReportFile(wchar_t (&path)[ReportFilePathSize]) {
    path[0] = L'\0';
    wchar_t folder[ReportFilePathSize];
    if (!ReportFolder(folder)) {
        return ERROR_PATH_NOT_FOUND;
    }
    // CreateDirectoryW makes only the last folder of a path, so each level must exist before the
    // next is appended. On failure the folder text reached so far goes into path, for the line
    // that says the report was not saved.
    if (!AppendPart(folder, L"\\Quillor") || !MakeFolder(folder) || !AppendPart(folder, L"\\Crash Reports") ||
        !MakeFolder(folder)) {
        DWORD error = GetLastError();
        wcsncpy_s(path, ReportFilePathSize, folder, _TRUNCATE);
        return error != 0 ? error : ERROR_FILENAME_EXCED_RANGE;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    // A record without a process id (0) means the name takes the id of the running process.
    FormatReportFileName(now, CurrentReport().ProcessId != 0 ? CurrentReport().ProcessId : GetCurrentProcessId(), name);
    wcsncpy_s(path, ReportFilePathSize, folder, _TRUNCATE);
    if (!AppendPart(path, L"\\") || !AppendPart(path, name)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    // Never over another file: one process fails once.
    ReportFile = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return ReportFile == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

void WriteReportIntoFile() {
    if (ReportFile == INVALID_HANDLE_VALUE) {
        return;
    }
    // Rewrites from the start and cuts the file at the new end; the flush pushes the text to disk
    // before the process can end.
    SetFilePointer(ReportFile, 0, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(ReportFile, CurrentReport().Text, static_cast<DWORD>(CurrentReport().Length), &written, nullptr);
    SetEndOfFile(ReportFile);
    FlushFileBuffers(ReportFile);
}

}  // namespace

void FormatReportFileName(const SYSTEMTIME& localTime, DWORD processId, wchar_t (&name)[64]) {
    _snwprintf_s(name, 64, _TRUNCATE, L"%04u-%02u-%02u_%02u%02u%02u_pid%lu.txt", localTime.wYear, localTime.wMonth,
                 localTime.wDay, localTime.wHour, localTime.wMinute, localTime.wSecond,
                 static_cast<unsigned long>(processId));
}

bool ReportFolder(wchar_t (&folder)[ReportFilePathSize]) {
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, ReportFilePathSize);
    // A length of 0 means no value; when the buffer is too small, the call returns the size
    // needed, which fails the second test.
    if (length > 0 && length < ReportFilePathSize) {
        return true;
    }
    return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
           folder[0] != L'\0';
}

void SaveCrashReport() {
    if (!SaveTried) {
        // Set before the attempt, so a failed open is not tried again and its line is added just
        // once.
        SaveTried = true;
        if (ReportFile != INVALID_HANDLE_VALUE) {
            // Adopted from the failed process: it is named already.
            WriteReportFileLine(ReportFilePathText);
            WriteReportIntoFile();
            return;
        }
        wchar_t path[ReportFilePathSize];
        DWORD error = OpenReportFile(path);
        // The report is ANSI text like the rest of the report.
        if (WideCharToMultiByte(CP_ACP, 0, path, -1, ReportFilePathText, sizeof ReportFilePathText, nullptr,
                                nullptr) == 0) {
            ReportFilePathText[0] = '\0';
        }
        if (error == 0) {
            PublishReportFile(ReportFile, ReportFilePathText);
            WriteReportFileLine(ReportFilePathText);
        } else {
            WriteReportNotSavedLine(ReportFilePathText, error);
        }
    }
    WriteReportIntoFile();
}

// Must come before the first SaveCrashReport, which otherwise opens a file of its own.
void AdoptReportFile(HANDLE file, const char* path) {
    ReportFile = file;
    lstrcpynA(ReportFilePathText, path, sizeof ReportFilePathText);
}

const char* CrashReportFilePath() {
    return ReportFile != INVALID_HANDLE_VALUE ? ReportFilePathText : "";
}
