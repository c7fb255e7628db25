// The one place where the window layer hands each message's work to whoever
// guards it. The crash guard sets a guard that runs the work inside its own
// exception frame: the system's message dispatch swallows faults in some
// messages (WM_PAINT, for one), and a fault in any of the program's window
// procedures must reach the crash report first. Without a guard the work runs
// directly.
#pragma once

#include <windows.h>

namespace quillor_platform {

typedef void (*MessageWork)(void* context);
typedef void (*MessageGuard)(MessageWork work, void* context);

// Set once, before the first window is made.
void SetMessageGuard(MessageGuard guard);

// Runs work(context), through the guard when one is set.
void RunGuarded(MessageWork work, void* context);

// Dispatch(window, message, wParam, lParam) run through RunGuarded: the body
// of a window or dialog procedure whose messages the guard is to reach.
template <typename Result, Result (*Dispatch)(HWND, UINT, WPARAM, LPARAM)>
Result DispatchGuarded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    struct Call {
        HWND Window;
        UINT Message;
        WPARAM WParam;
        LPARAM LParam;
        Result Value;
    } call = {window, message, wParam, lParam, Result()};
    RunGuarded(
        [](void* context) {
            Call& c = *static_cast<Call*>(context);
            c.Value = Dispatch(c.Window, c.Message, c.WParam, c.LParam);
        },
        &call);
    return call.Value;
}

}  // namespace quillor_platform
