// The plain process entry: straight into the user interface, no crash guard.
#include <windows.h>

#include "app_run.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return Run(instance);
}
