#pragma once

#include <cstddef>
#include <cstdio>

// Opens a stream for a file about to be written: "wb", the file created or
// truncated; on Windows others may read it but not write it while it is open.
using OutputStreamOpener = std::FILE* (*)(const char* path);
std::FILE* OpenOutputStream(const char* path);

enum class OutputFileResult {
    Written,             // the path holds exactly the bytes
    CannotOpen,          // the file could not be opened for writing; nothing changed
    NotWrittenKept,      // the bytes did not all go to disk; an earlier file is as it was
    NotWrittenInPlace,   // the file itself was written and is incomplete
};

// Puts size bytes at path with one checked write (and a checked close).
// Where the platform allows it, they go to a file of their own beside path,
// which then takes path's place keeping what the earlier file carried (its
// attributes and security on Windows, its mode natively), so an earlier file
// is only ever replaced by a complete one. Where that cannot be done (no file
// fits beside it, another program holds it open without sharing delete, the
// file has further names or is not a plain file) path itself is written, as
// the plain write would.
// When systemError is given, it receives the C runtime's errno of the step
// that failed (0 when the result is Written).
OutputFileResult WriteOutputFile(const char* path, const void* bytes, std::size_t size,
                                 OutputStreamOpener openStream = OpenOutputStream, int* systemError = nullptr);

// The same for a file made of count pieces, written one after the other
// (each write checked), so that the caller need not copy them together first.
struct OutputPiece {
    const void* Bytes;
    std::size_t Size;
};
OutputFileResult WriteOutputFile(const char* path, const OutputPiece* pieces, std::size_t count,
                                 OutputStreamOpener openStream = OpenOutputStream, int* systemError = nullptr);

// A program that can be stopped from outside (a signal, Ctrl+C) sets a guard
// here before it starts any thread: every WriteOutputFile runs between its
// Enter and its Leave, so that a program that ends only while no writer is
// inside leaves neither a temporary file nor a half-written one behind.
struct OutputFileGuard {
    void (*Enter)() = nullptr;
    void (*Leave)() = nullptr;
};
void SetOutputFileGuard(const OutputFileGuard& guard);
