// A library whose DllMain writes through null when it is loaded: the loader
// calls it inside a handler of its own, which swallows the fault.
#include <windows.h>

namespace {

int* volatile BadPointer = nullptr;

__attribute__((noinline)) void FailInDllMain() {
    *BadPointer = 1;
    asm volatile("");
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        FailInDllMain();
    }
    return TRUE;
}
