// The user interface's entry, which the process entry runs inside the crash
// guard. The user interface provides it; each test program that links the
// process entry provides its own.
#pragma once

#include <windows.h>

int Run(HINSTANCE instance);
