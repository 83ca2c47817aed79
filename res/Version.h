// The version resource: what the program says about itself, and the one
// place its version number is written. CMake reads kVersionNumber for the
// project's version, which the manual page and the desktop entry carry;
// `kinestrip --version`, `velmora --version` and both About boxes show it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace res {

inline constexpr std::array<std::uint16_t, 4> kVersionNumber{1, 0, 0, 1};

// The version as every place that shows it writes it: "1.0.0.1".
inline std::string VersionText() {
    return std::to_string(kVersionNumber[0]) + "." + std::to_string(kVersionNumber[1]) + "." +
           std::to_string(kVersionNumber[2]) + "." + std::to_string(kVersionNumber[3]);
}

struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion;
    std::array<std::uint16_t, 4> productVersion;
    bool debugBuild;
    const char* operatingSystem;  // the platform the values were written for
    const char* fileType;
    std::uint16_t language;
    std::uint16_t codePage;
    const char* comments;
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* legalCopyright;
    const char* legalTrademarks;
    const char* originalFilename;
    const char* privateBuild;
    const char* productName;
    const char* specialBuild;
};

inline constexpr VersionInfo kVersion{
    kVersionNumber,
    kVersionNumber,
    true,
    "32-bit Windows",
    "application",
    0x0409,
    0x04B0,
    "",
    "",
    "Velmora MFC Application",
    "Velmora",
    "Copyright (c) 2027 The Velmora developers; MIT licence, no warranty.",
    "",
    "Velmora.EXE",
    "",
    "Velmora Application",
    "",
};

}  // namespace res
