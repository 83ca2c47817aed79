// A frame cut down to the part that shows: the smallest box holding every
// pixel that is not transparent.
#pragma once

#include <cstdint>

#include "export/SpriteFrame.h"

namespace exports {

struct PixelBox {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

// The box of the frame's pixels that show. A frame that shows nothing keeps
// one transparent pixel at its top left: engines take no empty region.
PixelBox VisibleBox(const SpriteFrame& frame, const Transparency& transparency);

// The pixels of frame inside box, which lies inside the frame.
SpriteFrame Crop(const SpriteFrame& frame, const PixelBox& box);

}  // namespace exports
