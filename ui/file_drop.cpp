/*
 * Turns a drop into one path and a count, and words the log line for it. ReadDroppedFiles asks for
 * each item in drop order; a folder goes to AddFolderFiles, which adds its own files to the same
 * DroppedFiles, while anything else counts as one file. First is filled only while FileCount is
 * still 0, so it must be set before the count goes up.
 */
#include "file_drop.h"

#include <vector>

#include "file_names.h"

namespace {

std::string DroppedItem(HDROP drop, UINT index) {
    // The length comes back without the NUL, hence the + 1 below.
    UINT length = ::DragQueryFileW(drop, index, nullptr, 0);
    std::vector<wchar_t> path(length + 1, L'\0');
    ::DragQueryFileW(drop, index, path.data(), length + 1);
    return Utf8FromWide(path.data());
}

// The files directly in folder: how many, and the first by name as Explorer sorts them.
void AddFolderFiles(const std::string& folder, DroppedFiles& files) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') {
        pattern += '\\';
    }
    const std::string prefix = pattern;
    pattern += '*';
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW(WideFromUtf8(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    std::wstring first;
    int count = 0;
    do {
        // Passes over "." and ".." as well; continue in a do-while still runs the condition, so
        // the search moves on.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        if (count == 0 || ::lstrcmpiW(found.cFileName, first.c_str()) < 0) {
            first = found.cFileName;
        }
        ++count;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // A folder after an earlier file adds to the count but leaves First alone. The prefix ends in
    // a separator, so C:\a gives C:\a\x.ttf.
    if (count > 0 && files.FileCount == 0) {
        files.First = prefix + Utf8FromWide(first);
    }
    files.FileCount += count;
}

}  // namespace

DroppedFiles ReadDroppedFiles(HDROP drop) {
    DroppedFiles files;
    UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string item = DroppedItem(drop, i);
        if (item.empty()) {
            continue;
        }
        DWORD attributes = ::GetFileAttributesW(WideFromUtf8(item).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            AddFolderFiles(item, files);
            continue;
        }
        // A path that is not there is still a file to try: loading it says what is wrong.
        if (files.FileCount == 0) {
            files.First = item;
        }
        ++files.FileCount;
    }
    return files;
}

std::string DropNote(const DroppedFiles& files) {
    if (files.FileCount == 0) {
        return "No file among the dropped items; nothing was loaded.";
    }
    if (files.FileCount == 1) {
        return std::string();
    }
    return "Took the first of the " + std::to_string(files.FileCount) + " dropped files, " + files.First +
           "; the others were ignored.";
}
