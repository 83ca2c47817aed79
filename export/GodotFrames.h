// The sheet as a Godot SpriteFrames resource in the engine's text format:
// the sheet as its one external texture, an AtlasTexture for each distinct
// region of it (with a margin where the frame was trimmed), and the
// animations with their speed and loop.
#pragma once

#include <string>

#include "export/SpriteSheet.h"

namespace exports {

enum class GodotVersion {
    Godot3,  // format=2, integer ids, frames as a list of textures
    Godot4,  // format=3, string ids, frames as {duration, texture}
};

// The .tres text. imagePath is the sheet's path relative to the resource's
// folder, which Godot resolves there.
std::string GodotSpriteFrames(const SpriteSheet& sheet, GodotVersion version, const std::string& imagePath, int fps);

}  // namespace exports
