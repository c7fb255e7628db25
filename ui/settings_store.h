#pragma once

#include <string>

// The conversion inputs that survive from one run to the next, kept in the
// current user's registry key; LoadedFaceIndex lives in memory only.
struct ConversionSettings {
    std::string FontPath;
    std::string LastOutputFile;
    int DPI;
    int FaceIndex;
    int LoadedFaceIndex;
    int Height;

    ConversionSettings();

    // Defaults first, then every stored value that is there and well-formed;
    // each value stands alone and failures are silent.
    void Load();
    // Writes the five stored values; failures are silent.
    void Save() const;
};
