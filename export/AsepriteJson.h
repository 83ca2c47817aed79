// The sheet described as Aseprite's JSON export in its array layout, which
// Phaser, HaxeFlixel and sheet loaders of that layout read: a frame array
// and the animations as frame tags.
#pragma once

#include <string>

#include "export/SpriteSheet.h"

namespace exports {

struct JsonMeta {
    std::string app;      // the program that wrote it
    std::string version;  // its version
};

// The pretty-printed JSON. imageName is the sheet's file name relative to the
// JSON's folder; each frame lasts 1000 / fps milliseconds, rounded.
std::string AsepriteJson(const SpriteSheet& sheet, const std::string& imageName, int fps, const JsonMeta& meta);

}  // namespace exports
