#pragma once

// Files dropped on the main window: which one it takes, and what it says about the rest.

#include <string>

#include <windows.h>
#include <shellapi.h>

// Names are UTF-8.
struct DroppedFiles {
    // The first file of the drop, a folder standing for the files in it (by
    // name, not descending further); empty when the drop held no file at all.
    std::string First;
    // Every file the drop stood for, First included.
    int FileCount = 0;
};

// Reads the drop; the caller still owns it (and calls DragFinish).
DroppedFiles ReadDroppedFiles(HDROP drop);

// The log's line for a drop that was not exactly one file; empty otherwise.
std::string DropNote(const DroppedFiles& files);
