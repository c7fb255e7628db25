#pragma once

// This program's own stand-ins for the window template libraries that MinGW
// lacks, under the names the window layer uses. Only what the program relies
// on is here.

#include "atl_module.h"
#include "atl_window.h"
#include "atl_window_impl.h"
#include "atl_controls.h"
#include "atl_registry.h"
#include "atl_file_dialog.h"
