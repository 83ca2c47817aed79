// An export's description read back into one shape whatever its target, so
// that one check of the frames serves Godot 3, Godot 4 and the JSON.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ReadFrame {
    std::array<std::int64_t, 4> region;  // x, y, w, h in the sheet
    std::int64_t offsetX = 0, offsetY = 0;
    std::uint32_t sourceWidth = 0, sourceHeight = 0;  // the full frame's size
};

struct ReadAnimation {
    std::string name;
    bool loops = true;
    double speed = 0;  // frames a second
    std::vector<ReadFrame> frames;
};

struct ReadExport {
    std::string image;  // the sheet's path as the description names it
    std::vector<ReadAnimation> animations;
};

// The .tres of a Godot 3 or 4 export; its format is checked against godot4.
// Throws with the reason when it is not what an export writes.
ReadExport ReadGodotExport(const std::string& text, bool godot4);
// The JSON of an aseprite export, whose sheet is sheetWidth × sheetHeight.
ReadExport ReadAsepriteExport(const std::string& text, std::uint32_t sheetWidth, std::uint32_t sheetHeight);
