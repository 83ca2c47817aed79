// One export of animations to a game engine: the sources read, the sheet laid
// out and encoded, and the sheet with its description written into a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/AsepriteJson.h"
#include "export/SpriteFrame.h"
#include "export/SpriteSheet.h"

namespace exports {

enum class Target { Godot4, Godot3, Aseprite };

struct ExportRequest {
    Target target = Target::Godot4;
    std::vector<std::string> sources;  // model folders and strips (AnimationSource.h)
    std::string folder;                // where the files go; made when missing
    std::string name;                  // their base name; empty: the first source's name
    int fps = 10;
    SheetKind kind = SheetKind::Grid;
    std::uint32_t padding = 0;
    Transparency transparency;
    JsonMeta meta;  // for the JSON's meta
};

struct ExportResult {
    std::string error;                                     // empty when the files were written
    std::vector<std::string> files;                        // the paths written: the sheet, then its description
    std::size_t animations = 0, frames = 0, pictures = 0;  // pictures: those the sheet stores
    std::uint32_t width = 0, height = 0;                   // the sheet's
};

// The most frames a second an export takes, and the widest padding.
inline constexpr int kMaxFps = 1000;
inline constexpr std::uint32_t kMaxPadding = 256;

// Runs the export. Both files are made before either is written, and they
// replace their old files whole and together (file::NewOutputs): a refused
// source (or two animations of one name among them), an output that is a
// source, or a failure to make or write either leaves both as they were.
// error says why.
ExportResult ExportAnimations(const ExportRequest& request);

}  // namespace exports
