/*
 * Answers the commands' questions about files and folders, makes output folders and reads lists of
 * names. The functions that touch the system exist twice, with Win32 calls on wide names and with
 * POSIX calls on the path's bytes; those after the platform branches are shared. Where the result
 * is an optional text giving a reason, an empty one means success; from IdentityOf and FileStart
 * an empty one means no answer. Existing files are compared by identity, while ComparablePath
 * works on the spelling alone and so suits files not yet made.
 */
#include "cli_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <algorithm>

#include "file_names.h"

#ifdef _WIN32

namespace {

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file. The handle
// is closed on success and failure of the query alike.
bool FileInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access asked: this only names the file, it neither reads nor locks it.
    const HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

std::string SystemMessage(DWORD error) {
    wchar_t text[256] = {};
    // Some system messages hold inserts such as %1; as no arguments are passed for them, they must
    // be left unexpanded.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text / sizeof text[0], nullptr);
    std::string message = Utf8FromWide(std::wstring(text, length));
    // System texts usually end in a full stop and a line break, which would spoil the one-line
    // message they are put into. If no text is left, the error's number stands in.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!FileInformation(path, info)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.Volume = info.dwVolumeSerialNumber;
    // The two halves make one 64-bit number: high 1 and low 2 give 0x100000002.
    identity.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

std::optional<std::string> FontFileProblem(const std::string& path) {
    const std::wstring name = WideFromUtf8(path);
    // Asked before opening, because CreateFileW without backup semantics refuses a folder with a
    // mere access error, and the folder would not get its own reason.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return "cannot read the font file: " + SystemMessage(GetLastError());
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return "is a folder, not a font file";
    }
    // Opening for reading shows whether the file can be read at all, which its attributes do not
    // tell.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "cannot read the font file: " + SystemMessage(GetLastError());
    }
    LARGE_INTEGER size = {};
    const bool sized = GetFileSizeEx(file, &size) != 0;
    CloseHandle(file);
    // A size that cannot be found out is not counted as a problem.
    if (sized && size.QuadPart == 0) {
        return "the font file is empty";
    }
    return std::nullopt;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// Declared ahead of its definition, which follows the platform branches because both use it.
bool IsFontFileName(const std::string& name);

}  // namespace

std::optional<std::string> FontFilesIn(const std::string& folder, std::vector<std::string>& fonts) {
    WIN32_FIND_DATAW found = {};
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') {
        // Without the separator the pattern for "fonts" would be "fonts*", which lists the
        // neighbours whose names start that way instead of the folder's content.
        base += '\\';
    }
    const HANDLE search = FindFirstFileW(WideFromUtf8(base + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return "cannot list the folder: " + SystemMessage(GetLastError());
    }
    std::vector<std::string> names;
    do {
        const std::string name = Utf8FromWide(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsFontFileName(name)) {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The system's order depends on the file system. This one goes by bytes, so upper-case ASCII
    // names come before lower-case ones.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        fonts.push_back(base + name);
    }
    return std::nullopt;
}

// Works from the outermost folder inwards: for "a\b\c.fnt" it makes "a", then "a\b". The last part
// is taken as the file's name and not made. Folders made before a failure stay.
std::optional<std::string> MakeFoldersFor(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    const std::string folder = path.substr(0, slash);
    // Starting at 1 keeps a leading separator from giving an empty part. When no separator is
    // left, at is npos, part is the whole folder and this round is the last.
    for (std::size_t at = folder.find_first_of("\\/", 1); ; at = folder.find_first_of("\\/", at + 1)) {
        const std::string part = folder.substr(0, at);
        // "C:" names a drive, which cannot be made.
        if (!(part.size() == 2 && part[1] == ':') && !IsFolder(part)) {
            // Something else may make the folder between the check and this call, so an existing
            // name is no failure yet; the next check tells a folder from a file.
            if (!CreateDirectoryW(WideFromUtf8(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                return part + ": cannot make the folder: " + SystemMessage(GetLastError());
            }
            if (!IsFolder(part)) {
                return part + ": cannot make the folder: a file of that name is in the way";
            }
        }
        if (at == std::string::npos) {
            return std::nullopt;
        }
    }
}

// Names and texts are UTF-8 already; the JSON writer replaces what is not.
std::string ToUtf8(const std::string& text) {
    return text;
}

#else

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info = {};
    // stat follows symbolic links, so a link has the identity of its target.
    if (stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.Volume = static_cast<std::uint64_t>(info.st_dev);
    identity.Index = static_cast<std::uint64_t>(info.st_ino);
    return identity;
}

std::optional<std::string> FontFileProblem(const std::string& path) {
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        return std::string("cannot read the font file: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return std::string("is a folder, not a font file");
    }
    // stat succeeds on a file that may not be read, so only opening it shows that.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::string("cannot read the font file: ") + std::strerror(errno);
    }
    std::fclose(file);
    // Only a regular file's size says that it is empty; pipes and devices commonly report 0 too.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        return std::string("the font file is empty");
    }
    return std::nullopt;
}

bool IsFolder(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

bool IsFontFileName(const std::string& name);

}  // namespace

std::optional<std::string> FontFilesIn(const std::string& folder, std::vector<std::string>& fonts) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return std::string("cannot list the folder: ") + std::strerror(errno);
    }
    // readdir gives bare names, so stat and the caller both need the folder in front.
    const std::string base = !folder.empty() && folder.back() != '/' ? folder + "/" : folder;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info = {};
        // The name is tested first, which spares a stat for other files. A link to a regular file
        // counts as one.
        if (IsFontFileName(name) && stat((base + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            names.push_back(name);
        }
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        fonts.push_back(base + name);
    }
    return std::nullopt;
}

// Takes the same steps as the Windows branch, with '/' as the only separator and no drive names.
std::optional<std::string> MakeFoldersFor(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    const std::string folder = path.substr(0, slash);
    for (std::size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (!IsFolder(part)) {
            // The process's umask takes its bits off 0777. EEXIST is left to the folder check that
            // follows.
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                return part + ": cannot make the folder: " + std::strerror(errno);
            }
            if (!IsFolder(part)) {
                return part + ": cannot make the folder: a file of that name is in the way";
            }
        }
        if (at == std::string::npos) {
            return std::nullopt;
        }
    }
}

// Paths and names are bytes here; the JSON writer replaces what is not UTF-8.
std::string ToUtf8(const std::string& text) {
    return text;
}

#endif

// False when either file is missing, even if both paths are spelt the same.
bool IsSameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = IdentityOf(a);
    const std::optional<FileIdentity> second = first ? IdentityOf(b) : std::nullopt;
    return first && second && *first == *second;
}

// Takes "a//b/./c" part by part: "a/", nothing for the empty part, "b/", nothing for ".", then
// "c". An empty first part is kept, as it stands for the root. ".." and a trailing slash stay, so
// "a/b/" and "a/b" differ.
std::string ComparablePath(const std::string& path) {
    std::string text = path;
#ifdef _WIN32
    for (char& c : text) {
        // Only ASCII letters are lowered; the bytes of other UTF-8 characters pass unchanged.
        c = c == '\\' ? '/' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
#endif
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t slash = text.find('/', i);
        const std::string part = text.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        // A path that is just "." keeps it, or the result would be empty.
        if (part == "." && (slash != std::string::npos || !out.empty())) {
            // "./" adds nothing
        } else if (!part.empty() || out.empty()) {
            out += part;
            if (slash != std::string::npos) out += '/';
        }
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    return out;
}

namespace {

bool EndsWith(const std::string& text, const char* ending) {
    const std::size_t length = std::strlen(ending);
    // The text must be longer than the ending, so a file named just ".ttf" does not count.
    return text.size() > length && text.compare(text.size() - length, length, ending) == 0;
}

bool IsFontFileName(const std::string& name) {
    std::string lowered;
    for (char c : name) {
        lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Written in lower case to match the lowered name. Compressed fonts are listed by their double
    // ending, so that a plain ".gz" is not taken for a font.
    static const char* const endings[] = {".ttf", ".ttc", ".otf", ".otc", ".pfa", ".pfb", ".cff", ".t42",
                                          ".pcf", ".pcf.gz", ".pcf.z", ".bdf", ".bdf.gz", ".pfr", ".fon",
                                          ".fnt", ".woff", ".woff2", ".dfont"};
    for (const char* ending : endings) {
        if (EndsWith(lowered, ending)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The whole file is read before it is split, so a read error leaves names as it was.
std::optional<std::string> NamesInFile(const std::string& path, std::vector<std::string>& names) {
    std::FILE* file = OpenFileByName(path.c_str(), "rb");
    if (file == nullptr) {
        return std::string("cannot read the list: ") + std::strerror(errno);
    }
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    // Kept now, since fclose may change errno.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        return std::string("cannot read the list: ") + std::strerror(error);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end; start then passes the text's size and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Spaces are not trimmed: a line of spaces is a name, and '#' after a space starts no
        // comment.
        if (!line.empty() && line[0] != '#') names.push_back(line);
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> FileStart(const std::string& path, std::size_t count) {
    // Some systems let fopen open a folder for reading, so folders are ruled out first.
    if (IsFolder(path)) {
        return std::nullopt;
    }
    std::FILE* file = OpenFileByName(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string bytes(count, '\0');
    // Cut to what was read: a shorter file gives fewer bytes, and an empty one an empty string
    // rather than no value.
    bytes.resize(std::fread(&bytes[0], 1, count, file));
    std::fclose(file);
    return bytes;
}
