#include "output_file.h"

#include <cerrno>
#include <string>

#include "file_names.h"

#ifdef _WIN32
#include <windows.h>
#include <share.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// One write of everything, then the flush and the close, each checked: a
// full disk often shows only at the flush or the close. On failure errno
// holds the reason of the first step that failed.
bool WriteAndClose(std::FILE* file, const OutputPiece* pieces, std::size_t count) {
    errno = 0;
    bool written = true;
    for (std::size_t i = 0; i < count && written; ++i) {
        written = pieces[i].Size == 0 || std::fwrite(pieces[i].Bytes, 1, pieces[i].Size, file) == pieces[i].Size;
    }
    written = written && std::fflush(file) == 0 && !std::ferror(file);
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written && writeError != 0) {
        errno = writeError;
    }
    return written && closed;
}

#ifdef _WIN32

// What the replaced file hands on to the new one, besides what ReplaceFileW
// merges itself (Wine's does not carry the attributes).
const DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Target {
    bool Exists = false;
    DWORD Attributes = 0;
};

// False when path must be written in place: a folder (whose open then fails),
// a link to elsewhere, a file with further names, which a replacement would
// leave with the old content, or one that another program holds open without
// sharing delete, which no replace can take away.
bool CanReplace(const char* path, Target& target) {
    const std::wstring name = WideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    target.Exists = true;
    target.Attributes = attributes;
    // Asked here rather than left to ReplaceFileW, whose refusal leaves a
    // stray temporary file of its own behind under Wine.
    HANDLE file = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() != ERROR_SHARING_VIOLATION;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool oneName = !GetFileInformationByHandle(file, &info) || info.nNumberOfLinks <= 1;
    CloseHandle(file);
    return oneName;
}

// An empty file of a name of its own in path's folder, so that it can take
// path's place by a rename on the same volume. The name is never longer than
// the room the folder leaves in MAX_PATH (GetTempFileNameW wants 14 characters
// and refuses folders beyond 246), and at least two characters long. Lengths
// count UTF-16 units, as MAX_PATH does.
bool CreateTempBeside(const char* path, const Target&, std::string& tempPath) {
    std::wstring folder = WideFromUtf8(path);
    const std::size_t slash = folder.find_last_of(L"\\/");
    if (slash != std::string::npos) {
        folder.resize(slash + 1);
    } else {
        folder.resize(folder.size() >= 2 && folder[1] == L':' ? 2 : 0);
    }
    if (folder.size() + 2 > MAX_PATH - 1) {
        return false;
    }
    const std::size_t room = MAX_PATH - 1 - folder.size();
    static unsigned serial = 0;
    const unsigned seed = (GetCurrentProcessId() << 16) ^ GetTickCount();
    for (int attempt = 0; attempt < 32; ++attempt) {
        // Hexadecimal digits, the fastest-changing first, so that a cut name stays unique.
        unsigned value = seed ^ (++serial * 0x9E3779B9u);
        std::wstring name = L"~";
        for (int digit = 0; digit < 8; ++digit, value >>= 4) {
            name += L"0123456789abcdef"[value & 15u];
        }
        name += L".tmp";
        if (name.size() > room) {
            name.resize(room);
        }
        const std::wstring candidate = folder + name;
        HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            tempPath = Utf8FromWide(candidate);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    return false;
}

bool ReplaceWithTemp(const std::string& tempPath, const char* path, const Target& target) {
    const std::wstring temp = WideFromUtf8(tempPath);
    const std::wstring name = WideFromUtf8(path);
    if (target.Exists) {
        const DWORD kept = target.Attributes & kKeptAttributes;
        SetFileAttributesW(temp.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
        // Keeps the earlier file's attributes, security descriptor and creation time.
        if (ReplaceFileW(name.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr)) {
            return true;
        }
        // Refused (held open without delete sharing, say): the earlier file is
        // still there, and the caller writes it in place.
        if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return false;
        }
    }
    return MoveFileExW(temp.c_str(), name.c_str(), 0) != 0;
}

#else

struct Target {
    bool Exists = false;
    struct stat Status = {};
};

// False when path must be written in place: anything but a plain file with
// one name (a link is written through, a device is never replaced, further
// hard links keep seeing the file).
bool CanReplace(const char* path, Target& target) {
    if (lstat(path, &target.Status) != 0) {
        return true;
    }
    target.Exists = true;
    return S_ISREG(target.Status.st_mode) && target.Status.st_nlink == 1;
}

bool CreateTempBeside(const char* path, const Target& target, std::string& tempPath) {
    std::string name = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(&name[0]);
    if (fd < 0) {
        return false;
    }
    bool kept = true;
    if (target.Exists) {
        // The earlier file's owner, group and mode; an owner we cannot give
        // means the file is written in place instead.
        kept = fchown(fd, target.Status.st_uid, target.Status.st_gid) == 0 &&
               fchmod(fd, target.Status.st_mode & 07777) == 0;
    } else {
        // mkstemp makes the file private; give it the mode a new file would get.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    if (!kept) {
        unlink(name.c_str());
        return false;
    }
    tempPath = name;
    return true;
}

bool ReplaceWithTemp(const std::string& tempPath, const char* path, const Target&) {
    return std::rename(tempPath.c_str(), path) == 0;
}

#endif

}  // namespace

std::FILE* OpenOutputStream(const char* path) {
#ifdef _WIN32
    return _wfsopen(WideFromUtf8(path).c_str(), L"wb", _SH_DENYWR);
#else
    return std::fopen(path, "wb");
#endif
}

namespace {

OutputFileGuard g_guard;

// Holds the guard for one WriteOutputFile.
class GuardScope {
public:
    GuardScope() {
        if (g_guard.Enter != nullptr) g_guard.Enter();
    }
    ~GuardScope() {
        if (g_guard.Leave != nullptr) g_guard.Leave();
    }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;
};

}  // namespace

void SetOutputFileGuard(const OutputFileGuard& guard) {
    g_guard = guard;
}

OutputFileResult WriteOutputFile(const char* path, const void* bytes, std::size_t size,
                                 OutputStreamOpener openStream, int* systemError) {
    const OutputPiece piece = {bytes, size};
    return WriteOutputFile(path, &piece, 1, openStream, systemError);
}

OutputFileResult WriteOutputFile(const char* path, const OutputPiece* pieces, std::size_t count,
                                 OutputStreamOpener openStream, int* systemError) {
    const GuardScope guarded;
    int ignored = 0;
    int& error = systemError != nullptr ? *systemError : ignored;
    error = 0;
    Target target;
    std::string tempPath;
    if (CanReplace(path, target) && CreateTempBeside(path, target, tempPath)) {
        if (std::FILE* file = openStream(tempPath.c_str())) {
            if (!WriteAndClose(file, pieces, count)) {
                error = errno;
                // Writing path itself would fail the same way, and lose the earlier file.
                RemoveFileByName(tempPath.c_str());
                return OutputFileResult::NotWrittenKept;
            }
            if (ReplaceWithTemp(tempPath, path, target)) {
                return OutputFileResult::Written;
            }
        }
        RemoveFileByName(tempPath.c_str());
    }
    std::FILE* file = openStream(path);
    if (file == nullptr) {
        error = errno;
        return OutputFileResult::CannotOpen;
    }
    if (!WriteAndClose(file, pieces, count)) {
        error = errno;
        return OutputFileResult::NotWrittenInPlace;
    }
    return OutputFileResult::Written;
}
