#include "exception_frame.h"

namespace {

struct ExceptionFrame {
    EXCEPTION_REGISTRATION_RECORD Record;  // first: FS:[0] points here
    ExceptionFrameFilter Filter;
    void* Context;
    void* Resume[5];  // __builtin_setjmp's buffer
};

// GCC 12 takes the FS-relative read inside NtCurrentTeb for an array access.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
NT_TIB* ThreadInformation() {
    return reinterpret_cast<NT_TIB*>(NtCurrentTeb());
}
#pragma GCC diagnostic pop

void SetExceptionList(EXCEPTION_REGISTRATION_RECORD* record) {
    *static_cast<void* volatile*>(static_cast<void*>(&ThreadInformation()->ExceptionList)) = record;
}

EXCEPTION_DISPOSITION __cdecl ExceptionFrameHandler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                    CONTEXT* context, void* /*dispatcherContext*/) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    ExceptionFrame* frame = static_cast<ExceptionFrame*>(establisherFrame);
    EXCEPTION_POINTERS pointers = {record, context};
    if (frame->Filter(&pointers, frame->Context) != EXCEPTION_EXECUTE_HANDLER) {
        return ExceptionContinueSearch;
    }
    // Unwind the frames inside ours, then go on after the body.
    RtlUnwind(establisherFrame, nullptr, record, nullptr);
    __builtin_longjmp(frame->Resume, 1);
}

}  // namespace

bool CallWithExceptionFrame(void (*body)(void*), ExceptionFrameFilter filter, void* context) {
    ExceptionFrame frame;
    // The dispatcher restores ESP after calling a frame's handler, so a __cdecl one
    // (as MinGW's own _except_handler is) serves where the header's type says NTAPI.
    frame.Record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(reinterpret_cast<void*>(&ExceptionFrameHandler));
    frame.Record.Next = static_cast<EXCEPTION_REGISTRATION_RECORD*>(ThreadInformation()->ExceptionList);
    frame.Filter = filter;
    frame.Context = context;
    volatile bool completed = false;
    if (__builtin_setjmp(frame.Resume) == 0) {
        SetExceptionList(&frame.Record);
        body(context);
        completed = true;
    }
    SetExceptionList(frame.Record.Next);
    return completed;
}
