// A structured exception handling frame for code built with GCC or clang for
// i386 Windows, which have no __try/__except: the record is linked into FS:[0]
// by hand and the handler resumes after the body through __builtin_longjmp.
#pragma once

#include <windows.h>

// Decides about an exception raised inside the body: EXCEPTION_EXECUTE_HANDLER
// unwinds the body and makes CallWithExceptionFrame return false; anything else
// lets the search go on to outer handlers.
typedef LONG (*ExceptionFrameFilter)(EXCEPTION_POINTERS* pointers, void* context);

// Runs body(context) inside the frame. True when the body returned normally.
bool CallWithExceptionFrame(void (*body)(void*), ExceptionFrameFilter filter, void* context);
