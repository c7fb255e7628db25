#pragma once

#include <windows.h>

// The user interface from start to end: runs the main dialog until it is closed
// and takes down what it set up. Always returns 0.
int Run(HINSTANCE instance);
