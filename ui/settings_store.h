#pragma once

#include <string>

// The conversion inputs that survive from one run to the next, kept in the
// current user's registry key; LoadedFaceIndex lives in memory only. The
// texts are UTF-8 (stored as UTF-16 REG_SZ).
struct ConversionSettings {

    std::string FontPath;
    std::string LastOutputFile;
    int DPI;
    int FaceIndex;
    int LoadedFaceIndex;
    int Height;
    // The file the last successful conversion wrote ("LastWrittenFile", REG_SZ,
    // stored only once there is one), for "Preview last output" after a restart.
    std::string LastWrittenFile;

    ConversionSettings();

    // Defaults first, then every stored value that is there and well-formed;
    // each value stands alone and failures are silent. A number outside its
    // range is brought to the nearest end of it (a resolution below 1 is no
    // resolution at all and gives the default).
    void Load();
    // Writes the five stored values; failures are silent.
    void Save() const;
};
