#pragma once

#include <string>
#include <vector>

// What a 32-bit Windows executable file carries of debug information: the names
// of its sections and the PDB that its CodeView record names.
struct ExecutableDebugInfo {
    std::vector<std::string> SectionNames;  // long names read through the string table
    std::string PdbPath;                    // as the record holds it; empty without one
    std::string Problem;                    // why the file could not be read; empty when it could
};

ExecutableDebugInfo ReadExecutableDebugInfo(const std::string& path);
