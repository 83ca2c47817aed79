// The animations laid out on one sheet: where each picture it stores lies,
// and for every frame which picture draws it and where inside its full frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/AnimationSource.h"
#include "export/MaxRects.h"
#include "export/Trim.h"

namespace exports {

struct SheetFrame {
    std::size_t picture = 0;  // index into SpriteSheet::places
    std::uint32_t sourceWidth = 0, sourceHeight = 0;
    PixelBox box;  // the picture's place in the full frame
    bool Trimmed() const { return box != PixelBox{0, 0, sourceWidth, sourceHeight}; }
};

struct SheetAnimation {
    std::string name;
    bool loops = true;
    std::size_t first = 0, count = 0;  // a run of SpriteSheet::frames
};

enum class SheetKind {
    Grid,    // every frame whole in a cell of the largest frame's size, in order
    Packed,  // frames trimmed to their visible box, identical ones stored once, packed
};

struct SpriteSheet {
    SheetKind kind = SheetKind::Grid;
    std::uint32_t width = 0, height = 0;
    Transparency transparency;  // of the frames, and of the sheet between them
    std::vector<Rect> places;   // one per picture
    std::vector<SheetFrame> frames;
    std::vector<SheetAnimation> animations;
    // A packed sheet's pictures, held. A grid's picture i is frame i, read
    // from the strips when the sheet is encoded.
    std::vector<SpriteFrame> pictures;
    std::vector<Animation> strips;
};

// The sheet of the animations, which it takes; transparency says which of
// their pixels show. A packed sheet reads every frame here, a grid none.
// nullopt with the reason in error when a strip cannot be read as it was
// checked, or when the sheet would be larger than bmp::kMaxDimension a side
// or 1 GiB of 24-bit rows, the most the sheet readers take.
std::optional<SpriteSheet> LayOutSheet(std::vector<Animation> animations, SheetKind kind,
                                       const Transparency& transparency, std::uint32_t padding, std::string& error);

// The sheet's PNG file (see image::EncodePng) with the key colour marked transparent,
// which readers decode as red, green, blue and alpha, transparent between
// the pictures and wherever a frame shows nothing. Opaque frames have no
// transparent pixel and their sheet no transparent colour (its gaps, which
// no frame's region holds, are black). Only the pictures that the row being
// encoded crosses are held. nullopt with the reason in error when a grid's
// strip cannot be read as it was checked, or the PNG cannot be encoded.
std::optional<std::vector<std::uint8_t>> EncodeSheet(const SpriteSheet& sheet, std::string& error);

}  // namespace exports
