#pragma once
// File questions that the commands ask before anything is opened for real.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// True when both paths name one existing file (by the file system's identity
// of the file, so links and other spellings of the same path count too).
bool IsSameFile(const std::string& a, const std::string& b);

// The file system's identity of an existing file (device and file number).
struct FileIdentity {
    std::uint64_t Volume = 0;
    std::uint64_t Index = 0;
    bool operator==(const FileIdentity& other) const { return Volume == other.Volume && Index == other.Index; }
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// path spelt the one way, for comparing names of files that may not exist
// yet: "a//b/./c" is "a/b/c"; on Windows "\\" is "/" and letters are lower case.
std::string ComparablePath(const std::string& path);

// Why path cannot be read as a font file (missing, a folder, unreadable,
// empty), as a reason to follow the file's name; nothing when it can be.
std::optional<std::string> FontFileProblem(const std::string& path);

// True when path names a folder.
bool IsFolder(const std::string& path);

// The font files in folder (not its sub-folders), by the endings of the font
// formats that FreeType reads, sorted by name; a reason when it cannot be listed.
std::optional<std::string> FontFilesIn(const std::string& folder, std::vector<std::string>& fonts);

// The lines of a text file of names: one name a line, blank lines and lines
// starting with '#' skipped, a line end of "\r\n" taken as "\n".
std::optional<std::string> NamesInFile(const std::string& path, std::vector<std::string>& names);

// Makes the folders that path's folder needs; a message naming the folder
// that could not be made.
std::optional<std::string> MakeFoldersFor(const std::string& path);

// The first bytes of path when it exists and is a plain file (up to count).
std::optional<std::string> FileStart(const std::string& path, std::size_t count);

// Text for a JSON document: names and texts are UTF-8 inside quillorc already.
std::string ToUtf8(const std::string& text);
