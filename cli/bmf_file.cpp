/*
 * Reads a whole file in chunks into the caller's LoadedBmf and parses the bytes with bmf_parse,
 * turning each failure into a message that names the path.
 */
#include "bmf_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_names.h"

std::optional<std::string> LoadBmfFile(const std::string& path, LoadedBmf& loaded) {
    std::FILE* file = OpenFileByName(path.c_str(), "rb");
    if (file == nullptr) {
        return "cannot read '" + path + "': " + std::strerror(errno);
    }
    loaded.Bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t n = 0;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        loaded.Bytes.insert(loaded.Bytes.end(), chunk, chunk + n);
        // Checked after each append, so the buffer passes the limit by one chunk at most; a file
        // of exactly the limit goes on to the parser.
        if (loaded.Bytes.size() > kBmfMaxFileSize) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may set errno itself.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        return "cannot read '" + path + "': " + std::strerror(error);
    }
    if (tooLarge) {
        return "'" + path + "' is not a BMF file: longer than the " + std::to_string(kBmfMaxFileSize) +
               " bytes that the largest BMF file holds";
    }
    if (bmf_parse(loaded.Font.get(), loaded.Bytes.data(), loaded.Bytes.size(), &loaded.Error) != BMF_OK) {
        char text[BMF_ERROR_TEXT_SIZE];
        return "'" + path + "' is not a valid BMF file: " + bmf_format_error(&loaded.Error, text, sizeof text);
    }
    return std::nullopt;
}
