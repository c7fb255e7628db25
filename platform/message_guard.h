// The one place where the window layer hands each message's work to whoever
// guards it. The crash guard sets a guard that runs the work inside its own
// exception frame: the system's message dispatch swallows faults in some
// messages (WM_PAINT, for one), and a fault in any of the program's window
// procedures must reach the crash report first. Without a guard the work runs
// directly.
#pragma once

namespace quillor_platform {

typedef void (*MessageWork)(void* context);
typedef void (*MessageGuard)(MessageWork work, void* context);

// Set once, before the first window is made.
void SetMessageGuard(MessageGuard guard);

// Runs work(context), through the guard when one is set.
void RunGuarded(MessageWork work, void* context);

}  // namespace quillor_platform
