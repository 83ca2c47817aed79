// One export of animations to a game engine: the sources read, the sheet laid
// out and encoded, and the sheet with its description written into a folder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/AsepriteJson.h"
#include "export/SpriteFrame.h"
#include "export/SpriteSheet.h"

namespace exports {

enum class Target { Godot4, Godot3, Aseprite };

// The steps of an export, as its progress tells them.
enum class ExportStep {
    Reading,    // the sources' headers; done of total sources
    LayingOut,  // the frames read, trimmed and placed; total frames
    Encoding,   // the sheet made a PNG
    Writing,    // both files
};

// Told before each step; returning false stops the export there, with
// nothing written.
using ExportProgress = std::function<bool(ExportStep step, std::size_t done, std::size_t total)>;

// A model given by its two strips, wherever they lie.
struct ModelStrips {
    std::string move, jump;
};

struct ExportRequest {
    Target target = Target::Godot4;
    std::vector<std::string> sources;  // model folders and strips (AnimationSource.h)
    std::string folder;                // where the files go; made when missing
    std::string name;                  // their base name; empty: the first source's name, or "model"
    int fps = 10;
    SheetKind kind = SheetKind::Grid;
    std::uint32_t padding = 0;
    Transparency transparency;
    JsonMeta meta;                     // for the JSON's meta
    std::optional<ModelStrips> model;  // its "move" and "jump" come before the sources'
    ExportProgress progress;           // none: the export runs to its end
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
// source, a failure to make or write either, or a stop on progress's word
// leaves both as they were. error says why ("cancelled" for the stop).
ExportResult ExportAnimations(const ExportRequest& request);

}  // namespace exports
