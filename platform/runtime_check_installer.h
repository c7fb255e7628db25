// Stand-in for the C run-time's installer of the report function for failed
// run-time checks, which MinGW lacks. Nothing in this build is compiled with the
// checks, so the installed function is kept but never called by the run-time.
#pragma once

typedef int(__cdecl* _RTC_error_fn)(int, const char*, int, const char*, const char*, ...);

// Takes the new report function and returns the previous one (null at first).
_RTC_error_fn _RTC_SetErrorFunc(_RTC_error_fn function);

// The report function now installed, null when none is.
_RTC_error_fn _RTC_GetErrorFunc();
