#include "runtime_check_hook.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crash_guard_state.h"
#include "crash_guard_thread.h"

namespace {
LONG volatile RuntimeCheckLock;

// _vsnprintf leaves the text unterminated when it is cut.
void FormatInto(char* buffer, int size, const char* format, va_list arguments) {
    // A cut text returns a negative length, and one of exactly size - 1 characters gets no
    // terminator. With size 1024 both cases end with the zero at index 1023.
    int length = _vsnprintf(buffer, static_cast<size_t>(size - 1), format, arguments);
    if (length < 0 || length > size - 1) {
        length = size - 1;
    }
    buffer[length] = '\0';
}

void FormatIntoVar(char* buffer, int size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatInto(buffer, size, format, arguments);
    va_end(arguments);
}
}  // namespace

void FormatRuntimeCheckText(char (&text)[RuntimeCheckTextSize], int number, int reportType,
                            const char* sourceFile, int line, const char* moduleName, const char* fullMessage) {
    FormatIntoVar(text, sizeof text,
                  "RTC Failure #%d (user specified type %d) occurred:\r\n\r\nModule:\t%s\r\nFile:\t%s\r\n"
                  "Line:\t%d\r\n\r\nFull Message:\r\n%s",
                  number, reportType, moduleName != nullptr ? moduleName : "<unknown module>",
                  sourceFile != nullptr ? sourceFile : "<unknown file>", line, fullMessage);
}

int __cdecl RuntimeCheckHook(int reportType, const char* sourceFile, int line, const char* moduleName,
                             const char* format, ...) {
    // Sleep(0) gives up the time slice while another thread formats its text. The lock is released
    // before the dialog, which may stay open long or end the process.
    while (InterlockedExchange(&RuntimeCheckLock, 1) == 1) {
        Sleep(0);
    }
    va_list arguments;
    va_start(arguments, format);
    // The check's number is the first variadic argument. It is read through a copy because va_arg
    // advances the list, and the format needs that argument again.
    va_list numberArgument;
    va_copy(numberArgument, arguments);
    int number = va_arg(numberArgument, int);
    va_end(numberArgument);
    char fullMessage[RuntimeCheckTextSize];
    FormatInto(fullMessage, sizeof fullMessage, format != nullptr ? format : "", arguments);
    va_end(arguments);

    char text[RuntimeCheckTextSize];
    FormatRuntimeCheckText(text, number, reportType, sourceFile, line, moduleName, fullMessage);
    InterlockedExchange(&RuntimeCheckLock, 0);

    ReportWithoutException(text, RuntimeCheckExitCode);
    if (IsDebuggerAttached()) {
        return 1;
    }
    exit(static_cast<int>(RuntimeCheckExitCode));
}

// Must not be inlined: its return address would then belong to its caller's caller.
__attribute__((noinline)) void* CurrentCodeAddress() {
    return __builtin_return_address(0);
}

// The made-up record and context are the calling thread's own: two threads
// that fail at once never write over each other's. They live on its stack for
// as long as the failure is shown (the thread waits there). Their code 0, which
// no exception has, is what tells the report that there is no record; the
// report's flag for it is set by the one thread that writes the report.
__attribute__((noinline)) void ReportWithoutException(const char* text, DWORD exitCode) {
    EXCEPTION_RECORD record;
    CONTEXT context;
    memset(&record, 0, sizeof record);
    memset(&context, 0, sizeof context);
    EXCEPTION_POINTERS synthetic = {&record, &context};

    DWORD frame = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(__builtin_frame_address(0)));
    void* code = CurrentCodeAddress();
    context.Ebp = frame;
    context.Esp = frame;
    context.Eip = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(code));
    record.ExceptionAddress = code;
    ShowErrorDialog(&synthetic, text, exitCode);
}
