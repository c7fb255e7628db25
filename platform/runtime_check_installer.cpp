/*
 * Keeps one process-wide function pointer: the setter swaps it atomically and returns the old
 * value, while the getter only reads it.
 */
#include "runtime_check_installer.h"

#include <windows.h>

namespace {
_RTC_error_fn volatile InstalledFunction;
}

_RTC_error_fn _RTC_SetErrorFunc(_RTC_error_fn function) {
    return reinterpret_cast<_RTC_error_fn>(InterlockedExchangePointer(
        reinterpret_cast<void* volatile*>(const_cast<_RTC_error_fn*>(&InstalledFunction)),
        reinterpret_cast<void*>(function)));
}

_RTC_error_fn _RTC_GetErrorFunc() {
    return InstalledFunction;
}
