/*
 * Loads the file at the given path whole into memory and follows its offsets from the DOS header
 * to the NT headers, the section table, the debug directory and the CodeView record. Fixed-size
 * structures are copied out through ReadAt, which checks bounds, and strings are measured with
 * strnlen against the bytes left. Bad headers or a short section table end the work with Problem
 * set; an unreadable debug entry is passed over.
 */
#include "executable_debug_info.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t CoffSymbolSize = 18;

template <typename T>
bool ReadAt(const std::vector<char>& file, size_t offset, T& value) {
    // The first test keeps the subtraction from wrapping: offset 200 in a file of 100 bytes must
    // fail, not give a huge remainder.
    if (offset > file.size() || file.size() - offset < sizeof value) {
        return false;
    }
    memcpy(&value, file.data() + offset, sizeof value);
    return true;
}

// A section name of eight characters or fewer stands in the header; a longer
// one is "/offset" into the COFF string table after the symbols.
std::string SectionName(const std::vector<char>& file, const IMAGE_FILE_HEADER& header,
                        const IMAGE_SECTION_HEADER& section) {
    std::string name(reinterpret_cast<const char*>(section.Name),
                     strnlen(reinterpret_cast<const char*>(section.Name), IMAGE_SIZEOF_SHORT_NAME));
    if (name.size() < 2 || name[0] != '/' || header.PointerToSymbolTable == 0) {
        return name;
    }
    // With 10 symbols the string table starts 180 bytes after the symbols do, and "/4" names the
    // string 4 bytes into it.
    size_t at = header.PointerToSymbolTable + header.NumberOfSymbols * CoffSymbolSize +
                strtoul(name.c_str() + 1, nullptr, 10);
    if (at >= file.size()) {
        return name;
    }
    return std::string(file.data() + at, strnlen(file.data() + at, file.size() - at));
}

}  // namespace

ExecutableDebugInfo ReadExecutableDebugInfo(const std::string& path) {
    ExecutableDebugInfo info;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so the first ReadAt fails and Problem is
    // set.
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (!ReadAt(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || !ReadAt(file, dos.e_lfanew, nt) ||
        nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        info.Problem = "not a 32-bit Windows executable: " + path;
        return info;
    }
    size_t sectionTable = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                          nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!ReadAt(file, sectionTable + i * sizeof(IMAGE_SECTION_HEADER), sections[i])) {
            info.Problem = "section table cut short";
            return info;
        }
        info.SectionNames.push_back(SectionName(file, nt.FileHeader, sections[i]));
    }

    const IMAGE_DATA_DIRECTORY& debug = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
    size_t directory = 0;
    for (const IMAGE_SECTION_HEADER& section : sections) {
        if (debug.VirtualAddress >= section.VirtualAddress &&
            debug.VirtualAddress < section.VirtualAddress + section.SizeOfRawData) {
            // Turns a memory address into a file offset: a directory at 0x5010 in a section at
            // 0x5000 stored at 0x3000 lies at 0x3010. Without a match it stays 0 and the loop
            // below is skipped.
            directory = section.PointerToRawData + (debug.VirtualAddress - section.VirtualAddress);
        }
    }
    for (size_t at = 0; directory != 0 && at + sizeof(IMAGE_DEBUG_DIRECTORY) <= debug.Size;
         at += sizeof(IMAGE_DEBUG_DIRECTORY)) {
        IMAGE_DEBUG_DIRECTORY entry;
        DWORD signature = 0;
        if (!ReadAt(file, directory + at, entry) || entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW ||
            !ReadAt(file, entry.PointerToRawData, signature) || signature != 0x53445352) {  // "RSDS"
            continue;
        }
        size_t name = entry.PointerToRawData + 4 + 16 + 4;  // signature, GUID, age
        if (name < file.size()) {
            info.PdbPath.assign(file.data() + name, strnlen(file.data() + name, file.size() - name));
        }
    }
    return info;
}
