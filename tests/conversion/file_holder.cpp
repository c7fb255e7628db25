// Holds a file open from a process of its own, as another program would:
// reading, sharing read and write but not delete.
//
//   conversion_file_holder PATH READY_EVENT RELEASE_EVENT REPORT_PATH
//
// Sets the event READY_EVENT once the file is open, waits (at most a minute)
// for RELEASE_EVENT, then copies what it reads through its own handle to
// REPORT_PATH, so the test can tell whether that file is the one written.
#include <windows.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: conversion_file_holder PATH READY_EVENT RELEASE_EVENT REPORT_PATH\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (file == INVALID_HANDLE_VALUE || ready == nullptr || release == nullptr) {
        return 3;
    }
    SetEvent(ready);
    if (WaitForSingleObject(release, 60000) != WAIT_OBJECT_0) {
        return 4;
    }
    std::vector<char> bytes;
    char buffer[65536];
    DWORD got = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    CloseHandle(file);
    std::FILE* report = std::fopen(argv[4], "wb");
    if (report == nullptr) {
        return 5;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), report) == bytes.size();
    return std::fclose(report) == 0 && written ? 0 : 6;
}
