#include "crash_report.h"

#include <psapi.h>
#include <winternl.h>

#include <cstring>

#include <quillor_version.h>

#include "crash_guard_state.h"
#include "dbghelp_binding.h"
#include "exception_frame.h"
#include "reporter_link.h"

namespace {

char UnknownCodeName[512];

constexpr DWORD SymbolNameRoom = 1024;

union SymbolBlock {
    SYMBOL_INFO Info;
    unsigned char Bytes[sizeof(SYMBOL_INFO) + SymbolNameRoom];
};

}  // namespace

namespace {

HANDLE ReportedProcess() {
    return CrashGuardState.ProcessHandle != nullptr ? CrashGuardState.ProcessHandle : GetCurrentProcess();
}

// Another process's image, copied part by part; this process's is read in place.
constexpr DWORD CopiedHeadersSize = 4096;
constexpr DWORD CopiedResourcesSize = 256 * 1024;

const BYTE* ImageBytes(HANDLE process, const BYTE* at, DWORD size, BYTE* copy, DWORD room, DWORD& got) {
    if (process == GetCurrentProcess()) {
        got = size;
        return at;
    }
    SIZE_T read = 0;
    got = 0;
    if (size > room) {
        size = room;
    }
    // A region that ends early is read up to its end, page by page.
    while (read < size) {
        SIZE_T part = 0;
        SIZE_T want = size - read < 4096 ? size - read : 4096;
        if (!ReadProcessMemory(process, at + read, copy + read, want, &part) || part == 0) {
            break;
        }
        read += part;
    }
    got = static_cast<DWORD>(read);
    return copy;
}

// The free part of another process's address space, region by region.
ULONGLONG FreeAddressSpace(HANDLE process) {
    ULONGLONG free = 0;
    MEMORY_BASIC_INFORMATION region;
    for (UINT_PTR at = 0x10000; VirtualQueryEx(process, reinterpret_cast<const void*>(at), &region, sizeof region) != 0;) {
        if (region.State == MEM_FREE) {
            free += region.RegionSize;
        }
        UINT_PTR next = reinterpret_cast<UINT_PTR>(region.BaseAddress) + region.RegionSize;
        if (next <= at) {
            break;
        }
        at = next;
    }
    return free;
}

struct ReportJob {
    EXCEPTION_POINTERS* Pointers;
    const char* Message;
    DWORD FaultCode;
    DWORD FaultAddress;
};

// The bytes at the fault address, read without faulting: -1 for each one that
// cannot be read.
void ReadCodeBytes(const void* address, int (&bytes)[CodeByteCount]) {
    const BYTE* at = static_cast<const BYTE*>(address);
    for (int i = 0; i < CodeByteCount; ++i) {
        BYTE value = 0;
        SIZE_T got = 0;
        bytes[i] = ReadProcessMemory(ReportedProcess(), at + i, &value, 1, &got) && got == 1 ? value : -1;
    }
}

// Null when the symbol handler can walk the stack; otherwise why it cannot.
const char* CallStackMissingReason() {
    if (CurrentReport().ThreadEnded) {
        return "the thread has ended";
    }
    if (CurrentReport().WithoutSymbols) {
        return "the symbol handler did not finish its set-up";
    }
    if (CrashGuardState.SymbolsReady) {
        return DbgHelp() != nullptr ? nullptr : "dbghelp.dll lacks a function it needs";
    }
    if (const char* problem = CrashGuardState.SymbolsProblem) {
        return problem;
    }
    return "the symbol handler was not set up yet";
}

constexpr int RawStackLines = 16;

void WriteRawStack(DWORD esp) {
    WriteRawStackHeading(esp);
    for (int line = 0; line < RawStackLines; ++line) {
        DWORD address = esp + static_cast<DWORD>(line * RawStackWordsPerLine * sizeof(DWORD));
        DWORD words[RawStackWordsPerLine] = {};
        SIZE_T got = 0;
        bool readable = ReadProcessMemory(ReportedProcess(), reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)),
                                          words, sizeof words, &got) &&
                        got == sizeof words;
        WriteRawStackLine(address, words, readable);
        if (!readable) {
            break;
        }
    }
}

constexpr DWORD ModuleRoom = 512;

// This process's modules from its own loader list, read in place. Wine reads
// even the calling process's list through the system, which fails once the
// process's first thread has ended (the user-interface thread, when the
// system ended it). A fault while reading is the report's own.
DWORD OwnModules(HMODULE (&modules)[ModuleRoom]) {
    const PEB_LDR_DATA* loader = NtCurrentTeb()->ProcessEnvironmentBlock->Ldr;
    const LIST_ENTRY* head = &loader->InMemoryOrderModuleList;
    DWORD count = 0;
    for (const LIST_ENTRY* link = head->Flink; link != head && count < ModuleRoom * 4; link = link->Flink, ++count) {
        const LDR_DATA_TABLE_ENTRY* entry = CONTAINING_RECORD(link, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
        if (count < ModuleRoom) {
            modules[count] = static_cast<HMODULE>(entry->DllBase);
        }
    }
    return count * static_cast<DWORD>(sizeof(HMODULE));
}

void WriteModuleList() {
    static HMODULE modules[ModuleRoom];
    DWORD needed = 0;
    WriteModulesHeading();
    BOOL listed = EnumProcessModules(ReportedProcess(), modules, sizeof modules, &needed);
    if ((!listed || needed == 0) && ReportedProcess() == GetCurrentProcess()) {
        needed = OwnModules(modules);
        listed = needed != 0;
    }
    if (!listed) {
        ReportPrintf("(the module list cannot be read: error %u)\r\n", static_cast<unsigned>(GetLastError()));
        return;
    }
    DWORD count = needed / sizeof(HMODULE);
    if (count > ModuleRoom) {
        count = ModuleRoom;
    }
    for (DWORD i = 0; i < count; ++i) {
        char path[ModulePathSize];
        if (GetModuleFileNameExA(ReportedProcess(), modules[i], path, sizeof path) == 0) {
            lstrcpynA(path, "Unknown", sizeof path);
        }
        path[sizeof path - 1] = '\0';
        ImageFacts facts = ReadImageFacts(ReportedProcess(), reinterpret_cast<const BYTE*>(modules[i]));
        char version[FileVersionTextSize] = "";
        if (facts.HasVersion) {
            FormatFileVersion(version, facts.VersionMs, facts.VersionLs);
        }
        WriteModuleLine(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(modules[i])), facts.ImageSize, version, path);
    }
    if (needed / sizeof(HMODULE) > ModuleRoom) {
        ReportPrintf("... %u more modules\r\n", static_cast<unsigned>(needed / sizeof(HMODULE) - ModuleRoom));
    }
}

void WriteReportParts(void* argument) {
    ReportJob& job = *static_cast<ReportJob*>(argument);
    CurrentReport().Step = "the exception line";
    WriteReportBanner();
    const EXCEPTION_RECORD& record = *job.Pointers->ExceptionRecord;
    // A made-up record has code 0, which no exception has: a real exception
    // keeps its line whatever the flag says.
    const bool noRecord = CurrentReport().NoExceptionRecord && record.ExceptionCode == 0;
    if (!noRecord) {
        const char* name =
            record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? "" : ExceptionCodeName(record.ExceptionCode);
        WriteExceptionLine(record, name);
    }
    CurrentReport().Step = "the message";
    WriteMessageLine(job.Message);
    CurrentReport().Step = "the system information";
    WriteSystemInfo();

    CurrentReport().Step = "the fault address";
    char modulePath[ModulePathSize];
    modulePath[0] = '\0';
    int section = 0;
    DWORD offset = 0;
    FindModuleSection(record.ExceptionAddress, modulePath, section, offset);
    WriteFaultAddressLine(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(record.ExceptionAddress)), section,
                          offset, modulePath);

    CurrentReport().Step = "the failing thread";
    WriteThreadLine(CurrentReport().ThreadId != 0 ? CurrentReport().ThreadId : GetCurrentThreadId());
    if (!noRecord) {
        WriteExceptionParametersLine(record);
    }
    int codeBytes[CodeByteCount];
    ReadCodeBytes(record.ExceptionAddress, codeBytes);
    WriteCodeBytesLine(codeBytes);

    // Registers, raw stack and modules need no symbol handler: they are always there.
    // A thread that has ended left nothing of its registers and stack.
    CurrentReport().Step = "the registers";
    if (!CurrentReport().ThreadEnded) {
        WriteRegisters(*job.Pointers->ContextRecord);
    }
    CurrentReport().Step = "the call stack";
    if (const char* missing = CallStackMissingReason()) {
        WriteCallStackMissingLine(missing);
    } else {
        // The walk changes its context; the caller's record stays as it was.
        CONTEXT walkContext;
        memcpy(&walkContext, job.Pointers->ContextRecord, sizeof walkContext);
        WriteCallStack(&walkContext, CurrentReport().Thread != nullptr ? CurrentReport().Thread : GetCurrentThread());
    }
    CurrentReport().Step = "the raw stack";
    if (!CurrentReport().ThreadEnded) {
        WriteRawStack(job.Pointers->ContextRecord->Esp);
    }
    CurrentReport().Step = "the module list";
    WriteModuleList();
    ReportPrintf("\r\n");
}

LONG TakeReportFault(EXCEPTION_POINTERS* pointers, void* argument) {
    ReportJob& job = *static_cast<ReportJob*>(argument);
    job.FaultCode = pointers->ExceptionRecord->ExceptionCode;
    job.FaultAddress = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(pointers->ExceptionRecord->ExceptionAddress));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Reads one 32-bit word of this process without faulting; false when unreadable.
bool ReadWord(DWORD address, DWORD& value) {
    SIZE_T got = 0;
    return ReadProcessMemory(ReportedProcess(), reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)),
                             &value, sizeof value, &got) &&
           got == sizeof value;
}

// True when the region holding address is committed and readable; its bounds
// come back in start and end.
bool ReadableRegion(DWORD address, DWORD& start, DWORD& end) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(ReportedProcess(), reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)), &region,
                       sizeof region) == 0 ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
        (region.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) == 0) {
        return false;
    }
    start = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(region.BaseAddress));
    end = start + static_cast<DWORD>(region.RegionSize);
    return true;
}

// A word of another process, read a page at a time: each read goes through
// the system (Wine's server), and a frame chain holds thousands of words.
bool ReadWordThroughPage(DWORD address, DWORD& value) {
    constexpr DWORD PageSize = 4096;
    static BYTE page[PageSize];
    static DWORD pageStart = 1;  // no page yet
    DWORD start = address & ~(PageSize - 1);
    if (address - start > PageSize - sizeof(DWORD)) {
        return ReadWord(address, value);
    }
    if (start != pageStart) {
        SIZE_T got = 0;
        if (!ReadProcessMemory(ReportedProcess(), reinterpret_cast<const void*>(static_cast<UINT_PTR>(start)), page,
                               PageSize, &got) ||
            got != PageSize) {
            pageStart = 1;
            return ReadWord(address, value);
        }
        pageStart = start;
    }
    memcpy(&value, page + (address - start), sizeof value);
    return true;
}

// Frames beyond the shown ones, counted along the saved-EBP chain without any
// symbol look-up; the count stops where the chain fails to grow. The words are
// read in place, one region query per region: a read per frame goes through
// Wine's server, and an exhausted stack holds thousands of frames.
unsigned CountFramesLeftOut(DWORD framePointer) {
    unsigned count = 0;
    DWORD readableStart = 0;
    DWORD readableEnd = 0;
    while (count < MaxCountedFrames && framePointer != 0) {
        if (framePointer < readableStart || framePointer >= readableEnd ||
            readableEnd - framePointer < sizeof(DWORD)) {
            if (!ReadableRegion(framePointer, readableStart, readableEnd) ||
                readableEnd - framePointer < sizeof(DWORD)) {
                break;
            }
        }
        DWORD next = 0;
        if (ReportedProcess() == GetCurrentProcess()) {
            next = *reinterpret_cast<const DWORD volatile*>(static_cast<UINT_PTR>(framePointer));
        } else if (!ReadWordThroughPage(framePointer, next)) {
            break;
        }
        if (next <= framePointer) {
            break;
        }
        ++count;
        framePointer = next;
    }
    return count;
}

bool LiesInModule(DWORD address) {
    MEMORY_BASIC_INFORMATION region;
    return VirtualQueryEx(ReportedProcess(), reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)), &region,
                          sizeof region) != 0 &&
           region.AllocationBase != nullptr && region.Type == MEM_IMAGE;
}

}  // namespace

namespace {

// The system's own version (GetVersionEx answers what the manifest asks for),
// and Wine's when the system is Wine.
void WriteSystemVersion() {
    RTL_OSVERSIONINFOEXW version;
    memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    typedef LONG(WINAPI * RtlGetVersionFn)(RTL_OSVERSIONINFOEXW*);
    typedef const char*(CDECL * WineGetVersionFn)();
    auto getVersion = ntdll != nullptr ? reinterpret_cast<RtlGetVersionFn>(
                                             reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                                       : nullptr;
    if (getVersion == nullptr || getVersion(&version) != 0) {
        memset(&version, 0, sizeof version);
    }
    char servicePack[128] = "";
    WideCharToMultiByte(CP_ACP, 0, version.szCSDVersion, -1, servicePack, sizeof servicePack, nullptr, nullptr);
    servicePack[sizeof servicePack - 1] = '\0';
    auto wineVersion = ntdll != nullptr ? reinterpret_cast<WineGetVersionFn>(
                                              reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                                        : nullptr;
    WriteVersionLine(QUILLOR_VERSION_STRING, version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber,
                     servicePack, wineVersion != nullptr ? wineVersion() : nullptr);
}

}  // namespace

void WriteOtherFailures() {
    const ReporterLinkBlock& link = Link();
    ReportRecord& report = CurrentReport();
    LONG count = link.OtherFailureCount;
    if (count > LinkOtherFailureRoom) {
        count = LinkOtherFailureRoom;
    }
    while (report.OtherFailuresWritten < count && link.OtherFailures[report.OtherFailuresWritten].Filled != 0) {
        const LinkedOtherFailure& other = link.OtherFailures[report.OtherFailuresWritten];
        WriteOtherFailureLine(other.ThreadId, other.Code);
        ++report.OtherFailuresWritten;
    }
    LONG beyond = link.OtherFailureCount - LinkOtherFailureRoom - report.OtherFailuresCounted;
    if (beyond > 0) {
        WriteOtherFailuresNotListedLine(beyond);
        report.OtherFailuresCounted += beyond;
    }
}

int WriteCrashReport(EXCEPTION_POINTERS* pointers, const char* message) {
    if (CurrentReport().Written) {
        return 0;
    }
    CurrentReport().Written = true;

    // A fault while the report is built must not re-enter it: what was written
    // stays, and one line says where it stopped.
    CurrentReport().Step = "the report";
    ReportJob job = {pointers, message, 0, 0};
    if (!CallWithExceptionFrame(WriteReportParts, TakeReportFault, &job)) {
        WriteReportFailureLine(CurrentReport().Step, job.FaultCode, job.FaultAddress);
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
    if (GetModuleFileNameExA(ReportedProcess(), nullptr, programPath, sizeof programPath) == 0) {
        lstrcpynA(programPath, "Unknown", sizeof programPath);
    }
    programPath[sizeof programPath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
    char userName[200];
    DWORD userNameLength = sizeof userName;
    if (!GetUserNameA(userName, &userNameLength)) {
        lstrcpynA(userName, "Unknown", sizeof userName);
    }
    WriteProgramLine(programPath, userName);
    WriteSystemVersion();

    MEMORYSTATUSEX memory;
    memset(&memory, 0, sizeof memory);
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    // Counted region by region for another process, and for this one once its
    // first thread has ended (the system's figure is then the whole space).
    if (ReportedProcess() != GetCurrentProcess() || CurrentReport().ThreadEnded) {
        memory.ullAvailVirtual = FreeAddressSpace(ReportedProcess());
    }
    WriteMemoryLines(memory);

    PROCESS_MEMORY_COUNTERS counters;
    memset(&counters, 0, sizeof counters);
    // A running process uses some memory: a working set of 0 is a figure the
    // system could not read (Wine's, once the process's first thread has
    // ended), and is left out as a failed call is.
    if (GetProcessMemoryInfo(ReportedProcess(), &counters, sizeof counters) && counters.WorkingSetSize != 0) {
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
    if (VirtualQueryEx(ReportedProcess(), address, &region, sizeof region) == 0 || region.AllocationBase == nullptr) {
        return false;
    }
    HMODULE module = static_cast<HMODULE>(region.AllocationBase);
    if (GetModuleFileNameExA(ReportedProcess(), module, modulePath, sizeof modulePath) == 0) {
        return false;
    }
    modulePath[sizeof modulePath - 1] = '\0';  // a cut path comes back unterminated (XP, Wine)
    const unsigned char* base = static_cast<const unsigned char*>(region.AllocationBase);
    DWORD rva = static_cast<DWORD>(static_cast<const unsigned char*>(address) - base);
    // In this process the headers are read in place, unbounded (a fault there
    // is the report's own, caught by its frame); another process's are copied
    // first, and only what was copied is read.
    static BYTE copied[CopiedHeadersSize];
    DWORD got = 0;
    const BYTE* headers = ImageBytes(ReportedProcess(), base, 0xFFFFFFFF, copied, sizeof copied, got);
    if (got < sizeof(IMAGE_DOS_HEADER)) {
        return false;
    }
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(headers);
    if (ReportedProcess() != GetCurrentProcess() &&
        (dos->e_lfanew < 0 || static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS) > got)) {
        return false;
    }
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(headers + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
        reinterpret_cast<const unsigned char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
    int count = nt->FileHeader.NumberOfSections;
    if (ReportedProcess() != GetCurrentProcess()) {
        DWORD tableStart = static_cast<DWORD>(reinterpret_cast<const BYTE*>(sections) - headers);
        DWORD room = tableStart < got ? (got - tableStart) / sizeof(IMAGE_SECTION_HEADER) : 0;
        if (static_cast<DWORD>(count) > room) {
            count = static_cast<int>(room);
        }
    }
    return FindSectionOfOffset(sections, count, rva, section, offset);
}

namespace {

void WriteFrameLine(const DbgHelpFunctions& dbghelp, DWORD pc, DWORD returnAddress, bool faultSite,
                    SymbolBlock& symbol) {
    // A caller's address is where its call returns to, often the next line or,
    // after a call that never returns, the next function: look up the call itself.
    DWORD lookup = faultSite || pc == 0 ? pc : pc - 1;
    char functionText[CallStackTextSize];
    memset(&symbol, 0, sizeof symbol);
    symbol.Info.SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol.Info.MaxNameLen = 1000;
    DWORD64 displacement = 0;
    if (pc != 0 && dbghelp.SymFromAddr(CrashGuardState.ProcessHandle, lookup, &displacement, &symbol.Info)) {
        FormatFrameWithSymbol(functionText, pc, returnAddress, symbol.Info.Name,
                              static_cast<DWORD>(displacement) + (pc - lookup));
    } else {
        char modulePath[ModulePathSize];
        modulePath[0] = '\0';
        int section = 0;
        DWORD offset = 0;
        FindModuleSection(reinterpret_cast<const void*>(static_cast<UINT_PTR>(pc)), modulePath, section, offset);
        FormatFrameWithSection(functionText, pc, returnAddress, section, offset, modulePath);
    }

    IMAGEHLP_LINE source;
    memset(&source, 0, sizeof source);
    source.SizeOfStruct = sizeof source;
    DWORD lineDisplacement = 0;
    char line[CallStackTextSize];
    if (pc != 0 && dbghelp.SymGetLineFromAddr(CrashGuardState.ProcessHandle, lookup, &lineDisplacement, &source)) {
        FormatFrameLine(line, functionText, source.FileName, source.LineNumber);
    } else {
        FormatFrameLine(line, functionText, nullptr, 0);
    }
    ReportPrintf("%s", line);
}

}  // namespace

void WriteCallStack(CONTEXT* context, HANDLE thread) {
    WriteCallStackHeading();
    const DbgHelpFunctions* dbghelp = DbgHelp();
    if (dbghelp == nullptr) {
        return;
    }
    SymbolBlock symbol;
    int shown = 0;

    // A fault outside every module (a call through a bad pointer) has no frame
    // of its own to walk: show it, then walk on from the return address at [ESP].
    bool faultSite = true;
    DWORD caller = 0;
    if (!LiesInModule(context->Eip) && ReadWord(context->Esp, caller)) {
        WriteFrameLine(*dbghelp, context->Eip, caller, true, symbol);
        ++shown;
        context->Eip = caller;
        context->Esp += 4;
        faultSite = false;
    }

    STACKFRAME64 frame;
    memset(&frame, 0, sizeof frame);
    frame.AddrPC.Offset = context->Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context->Esp;
    frame.AddrStack.Mode = AddrModeFlat;

    DWORD64 previousFrame = 0;
    DWORD64 previousStack = 0;
    for (;;) {
        if (!dbghelp->StackWalk64(IMAGE_FILE_MACHINE_I386, CrashGuardState.ProcessHandle, thread, &frame, context,
                                  nullptr, dbghelp->SymFunctionTableAccess64, dbghelp->SymGetModuleBase64,
                                  nullptr) ||
            frame.AddrFrame.Offset == 0) {
            break;
        }
        // A chain that loops or runs backwards would be walked for ever. A leaf
        // without a frame of its own shares its caller's frame address, but the
        // stack pointer still grows.
        if (previousFrame != 0 && (frame.AddrFrame.Offset < previousFrame ||
                                   (frame.AddrFrame.Offset == previousFrame && frame.AddrStack.Offset <= previousStack))) {
            break;
        }
        previousFrame = frame.AddrFrame.Offset;
        previousStack = frame.AddrStack.Offset;
        if (shown == MaxCallStackFrames) {
            WriteFramesLeftOutLine(1 + CountFramesLeftOut(static_cast<DWORD>(frame.AddrFrame.Offset)));
            break;
        }
        WriteFrameLine(*dbghelp, static_cast<DWORD>(frame.AddrPC.Offset), static_cast<DWORD>(frame.AddrReturn.Offset),
                       faultSite, symbol);
        faultSite = false;
        ++shown;
    }
}

namespace {

// Checks that [offset, offset + length) lies inside the image.
bool Inside(DWORD imageSize, DWORD offset, DWORD length) {
    return offset <= imageSize && length <= imageSize - offset;
}

const IMAGE_RESOURCE_DIRECTORY_ENTRY* ResourceEntries(const BYTE* root, DWORD offset, DWORD rootSize, int& count) {
    count = 0;
    if (!Inside(rootSize, offset, sizeof(IMAGE_RESOURCE_DIRECTORY))) {
        return nullptr;
    }
    const auto* directory = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + offset);
    count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
    if (!Inside(rootSize, offset + sizeof(IMAGE_RESOURCE_DIRECTORY),
                static_cast<DWORD>(count) * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY))) {
        count = 0;
        return nullptr;
    }
    return reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(root + offset + sizeof(IMAGE_RESOURCE_DIRECTORY));
}

}  // namespace

ImageFacts ReadImageFacts(const BYTE* base) {
    return ReadImageFacts(GetCurrentProcess(), base);
}

ImageFacts ReadImageFacts(HANDLE process, const BYTE* base) {
    static BYTE headerCopy[CopiedHeadersSize];
    static BYTE resourceCopy[CopiedResourcesSize];
    static BYTE versionCopy[64 + sizeof(VS_FIXEDFILEINFO)];
    ImageFacts facts = {};
    DWORD got = 0;
    const BYTE* headers = ImageBytes(process, base, CopiedHeadersSize, headerCopy, sizeof headerCopy, got);
    if (got < sizeof(IMAGE_DOS_HEADER)) {
        return facts;
    }
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(headers);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return facts;
    }
    if (dos->e_lfanew < 0 || static_cast<DWORD>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > got) {
        return facts;
    }
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(headers + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        return facts;
    }
    facts.ImageSize = nt->OptionalHeader.SizeOfImage;
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE) {
        return facts;
    }
    // The version resource straight from the image in memory: the system's own
    // look-ups take the loader lock, which the failing thread may hold.
    const IMAGE_DATA_DIRECTORY& resources = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    if (resources.VirtualAddress == 0 || !Inside(facts.ImageSize, resources.VirtualAddress, resources.Size)) {
        return facts;
    }
    DWORD rootSize = 0;
    const BYTE* root = ImageBytes(process, base + resources.VirtualAddress, resources.Size, resourceCopy,
                                  sizeof resourceCopy, rootSize);
    int count = 0;
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* entries = ResourceEntries(root, 0, rootSize, count);
    const IMAGE_RESOURCE_DIRECTORY_ENTRY* version = nullptr;
    for (int i = 0; i < count; ++i) {
        if (!entries[i].NameIsString && entries[i].Id == reinterpret_cast<UINT_PTR>(RT_VERSION) &&
            entries[i].DataIsDirectory) {
            version = &entries[i];
        }
    }
    // Type, then name, then language: the first of each.
    for (int level = 0; level < 2 && version != nullptr; ++level) {
        entries = ResourceEntries(root, version->OffsetToDirectory, rootSize, count);
        version = count > 0 ? &entries[0] : nullptr;
        if (version != nullptr && (level == 0) != (version->DataIsDirectory != 0)) {
            version = nullptr;
        }
    }
    if (version == nullptr || !Inside(rootSize, version->OffsetToData, sizeof(IMAGE_RESOURCE_DATA_ENTRY))) {
        return facts;
    }
    const auto* data = reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(root + version->OffsetToData);
    // VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" with its terminator,
    // padding to 32 bits, then VS_FIXEDFILEINFO.
    constexpr DWORD FixedOffset = 40;
    if (!Inside(facts.ImageSize, data->OffsetToData, data->Size) || data->Size < FixedOffset + sizeof(VS_FIXEDFILEINFO)) {
        return facts;
    }
    DWORD fixedGot = 0;
    const BYTE* fixedBytes = ImageBytes(process, base + data->OffsetToData + FixedOffset, sizeof(VS_FIXEDFILEINFO),
                                        versionCopy, sizeof versionCopy, fixedGot);
    if (fixedGot < sizeof(VS_FIXEDFILEINFO)) {
        return facts;
    }
    const auto* fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(fixedBytes);
    if (fixed->dwSignature != 0xFEEF04BD) {
        return facts;
    }
    facts.HasVersion = true;
    facts.VersionMs = fixed->dwFileVersionMS;
    facts.VersionLs = fixed->dwFileVersionLS;
    return facts;
}
