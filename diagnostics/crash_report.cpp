#include "crash_report.h"

#include <psapi.h>

#include <cstring>

#include "crash_guard_state.h"
#include "dbghelp_binding.h"

namespace {

char UnknownCodeName[512];

constexpr DWORD SymbolNameRoom = 1024;

union SymbolBlock {
    SYMBOL_INFO Info;
    unsigned char Bytes[sizeof(SYMBOL_INFO) + SymbolNameRoom];
};

}  // namespace

int WriteCrashReport(EXCEPTION_POINTERS* pointers, const char* message) {
    if (ReportWritten) {
        return 0;
    }
    ReportWritten = true;

    WriteReportBanner();
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (!NoExceptionRecord) {
        const char* name =
            record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? "" : ExceptionCodeName(record.ExceptionCode);
        WriteExceptionLine(record, name);
    }
    WriteMessageLine(message);
    WriteSystemInfo();

    char modulePath[ModulePathSize];
    modulePath[0] = '\0';
    int section = 0;
    DWORD offset = 0;
    FindModuleSection(record.ExceptionAddress, modulePath, section, offset);
    WriteFaultAddressLine(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(record.ExceptionAddress)), section,
                          offset, modulePath);

    if (CrashGuardState.SymbolsReady) {
        WriteRegisters(*pointers->ContextRecord);
        // The walk changes its context; the caller's record stays as it was.
        CONTEXT walkContext;
        memcpy(&walkContext, pointers->ContextRecord, sizeof walkContext);
        WriteCallStack(&walkContext);
        ReportPrintf("\r\n");
    }
    return 0;
}

void WriteSystemInfo() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    char timeText[TimeTextSize];
    FormatLocalTime(now, timeText);
    WriteTimeLine(timeText);

    char programPath[ModulePathSize];
    if (GetModuleFileNameA(nullptr, programPath, sizeof programPath) == 0) {
        lstrcpynA(programPath, "Unknown", sizeof programPath);
    }
    programPath[sizeof programPath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
    char userName[200];
    DWORD userNameLength = sizeof userName;
    if (!GetUserNameA(userName, &userNameLength)) {
        lstrcpynA(userName, "Unknown", sizeof userName);
    }
    WriteProgramLine(programPath, userName);

    MEMORYSTATUSEX memory;
    memset(&memory, 0, sizeof memory);
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    WriteMemoryLines(memory);

    PROCESS_MEMORY_COUNTERS counters;
    memset(&counters, 0, sizeof counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        WriteWorkingSetLine(counters.WorkingSetSize, counters.PeakWorkingSetSize);
    }
}

void FormatLocalTime(const FILETIME& utc, char (&text)[TimeTextSize]) {
    text[0] = '\0';
    FILETIME local;
    WORD dosDate = 0;
    WORD dosTime = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime)) {
        return;
    }
    FormatDosDateTime(dosDate, dosTime, text);
}

const char* ExceptionCodeName(DWORD code) {
    if (const char* name = KnownExceptionName(code)) {
        return name;
    }
    // Inserts are left unexpanded; without a text the previous one stays.
    FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, GetModuleHandleA("NTDLL.DLL"),
                   code, 0, UnknownCodeName, sizeof UnknownCodeName, nullptr);
    UnknownCodeName[sizeof UnknownCodeName - 1] = '\0';
    return UnknownCodeName;
}

bool FindModuleSection(const void* address, char (&modulePath)[ModulePathSize], int& section,
                       DWORD& offset) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(address, &region, sizeof region) == 0 || region.AllocationBase == nullptr) {
        return false;
    }
    HMODULE module = static_cast<HMODULE>(region.AllocationBase);
    if (GetModuleFileNameA(module, modulePath, sizeof modulePath) == 0) {
        return false;
    }
    modulePath[sizeof modulePath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
    const unsigned char* base = static_cast<const unsigned char*>(region.AllocationBase);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const unsigned char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
    DWORD rva = static_cast<DWORD>(static_cast<const unsigned char*>(address) - base);
    return FindSectionOfOffset(sections, nt->FileHeader.NumberOfSections, rva, section, offset);
}

void WriteCallStack(CONTEXT* context) {
    WriteCallStackHeading();
    const DbgHelpFunctions* dbghelp = DbgHelp();
    if (dbghelp == nullptr) {
        return;
    }

    STACKFRAME64 frame;
    memset(&frame, 0, sizeof frame);
    frame.AddrPC.Offset = context->Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context->Esp;
    frame.AddrStack.Mode = AddrModeFlat;

    SymbolBlock symbol;
    memset(&symbol, 0, sizeof symbol);
    for (;;) {
        if (!dbghelp->StackWalk64(IMAGE_FILE_MACHINE_I386, CrashGuardState.ProcessHandle, GetCurrentThread(),
                                  &frame, context, nullptr, dbghelp->SymFunctionTableAccess64,
                                  dbghelp->SymGetModuleBase64, nullptr) ||
            frame.AddrFrame.Offset == 0) {
            break;
        }
        DWORD pc = static_cast<DWORD>(frame.AddrPC.Offset);
        DWORD returnAddress = static_cast<DWORD>(frame.AddrReturn.Offset);

        char functionText[CallStackTextSize];
        symbol.Info.SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol.Info.MaxNameLen = 1000;
        DWORD64 displacement = 0;
        if (dbghelp->SymFromAddr(CrashGuardState.ProcessHandle, frame.AddrPC.Offset, &displacement,
                                 &symbol.Info)) {
            FormatFrameWithSymbol(functionText, pc, returnAddress, symbol.Info.Name,
                                  static_cast<DWORD>(displacement));
        } else {
            char modulePath[ModulePathSize];
            modulePath[0] = '\0';
            int section = 0;
            DWORD offset = 0;
            FindModuleSection(reinterpret_cast<const void*>(static_cast<UINT_PTR>(pc)), modulePath, section,
                              offset);
            FormatFrameWithSection(functionText, pc, returnAddress, section, offset, modulePath);
        }

        IMAGEHLP_LINE source;
        memset(&source, 0, sizeof source);
        source.SizeOfStruct = sizeof source;
        DWORD lineDisplacement = 0;
        char line[CallStackTextSize];
        if (dbghelp->SymGetLineFromAddr(CrashGuardState.ProcessHandle, pc, &lineDisplacement, &source)) {
            FormatFrameLine(line, functionText, source.FileName, source.LineNumber);
        } else {
            FormatFrameLine(line, functionText, nullptr, 0);
        }
        ReportPrintf("%s", line);
        memset(&symbol, 0, sizeof symbol);
    }
}
