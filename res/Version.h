// The version resource: what the program says about itself.
#pragma once

#include <array>
#include <cstdint>

namespace res {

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
    {1, 0, 0, 1},
    {1, 0, 0, 1},
    true,
    "32-bit Windows",
    "application",
    0x0409,
    0x04B0,
    "",
    "",
    "Velmora MFC Application",
    "Velmora",
    "Velmora is free to use and share; it comes with no warranty.",
    "",
    "Velmora.EXE",
    "",
    "Velmora Application",
    "",
};

}  // namespace res
