/*
 * Checks paths before the real work and prepares text for JSON, with one set of functions for
 * Windows and one for POSIX systems. IsSameFile compares what the file system says of two paths,
 * not their spelling. FontFileProblem tries the likely failures in turn and returns the first as a
 * finished message. Neither keeps a file open, so the answers hold only for the moment of the
 * call.
 */
#include "cli_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#ifdef _WIN32

namespace {

// FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened too. info is meaningful only
// when this returns true.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked: this only names the file, it neither reads nor locks it.
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message(text, length);
    // System messages end in a full stop and a line break, which would spoil a message printed on
    // one line. If no text is found, the number stands in, as in "error 5".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    // A path that can't be opened makes the answer false, so an output that doesn't exist yet is
    // never the same as the font. The file index comes in two halves and is unique only within its
    // volume, so all three numbers must agree.
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::optional<std::string> FontFileProblem(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return "cannot read the font file '" + path + "': " + SystemMessage(GetLastError());
    }
    // Asked before opening, because CreateFileA without the backup flag fails on a folder with an
    // access error that hides the real reason.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return "'" + path + "' is a folder, not a font file";
    }
    // Attributes can be read without the right to read the content, so only an actual open for
    // reading shows that.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "cannot read the font file '" + path + "': " + SystemMessage(GetLastError());
    }
    LARGE_INTEGER size = {};
    const bool sized = GetFileSizeEx(file, &size) != 0;
    CloseHandle(file);
    // If the size can't be had, the file passes rather than being called empty.
    if (sized && size.QuadPart == 0) {
        return "the font file '" + path + "' is empty";
    }
    return std::nullopt;
}

std::string ToUtf8(const std::string& text) {
    // The conversion call fails for a length of 0, so empty text returns early.
    if (text.empty()) {
        return text;
    }
    // Each conversion runs twice: first with no buffer, to learn the length, then into a string of
    // that length. The way leads through UTF-16 because Windows has no direct ANSI to UTF-8 call.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], wideLength);
    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

#else

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first = {}, second = {};
    // Inode numbers repeat across devices, so the device must match as well. stat follows symbolic
    // links, so a link counts as its target.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::optional<std::string> FontFileProblem(const std::string& path) {
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        return "cannot read the font file '" + path + "': " + std::strerror(errno);
    }
    // Opening a folder for reading can succeed on POSIX systems and fail only at the first read,
    // so it is caught here.
    if (S_ISDIR(info.st_mode)) {
        return "'" + path + "' is a folder, not a font file";
    }
    // stat needs no read permission on the file itself; opening it does.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return "cannot read the font file '" + path + "': " + std::strerror(errno);
    }
    std::fclose(file);
    // Only a regular file's size tells that it is empty: a pipe or device may report 0 and still
    // deliver data.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        return "the font file '" + path + "' is empty";
    }
    return std::nullopt;
}

// Paths and names are bytes here; the JSON writer replaces what is not UTF-8.
std::string ToUtf8(const std::string& text) {
    return text;
}

#endif
