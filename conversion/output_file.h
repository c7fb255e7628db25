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
OutputFileResult WriteOutputFile(const char* path, const void* bytes, std::size_t size,
                                 OutputStreamOpener openStream = OpenOutputStream);

// The same for a file made of count pieces, written one after the other
// (each write checked), so that the caller need not copy them together first.
struct OutputPiece {
    const void* Bytes;
    std::size_t Size;
};
OutputFileResult WriteOutputFile(const char* path, const OutputPiece* pieces, std::size_t count,
                                 OutputStreamOpener openStream = OpenOutputStream);
