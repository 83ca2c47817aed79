// A frame cut down to the part that shows: the smallest box holding every
// pixel that is not wholly transparent.
#pragma once

#include <cstdint>

#include "export/RgbaFrame.h"

namespace exports {

struct PixelBox {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

// The box of the frame's visible pixels. A wholly transparent frame keeps
// one transparent pixel at its top left: engines take no empty region.
PixelBox VisibleBox(const RgbaFrame& frame);

// The pixels of frame inside box, which lies inside the frame.
RgbaFrame Crop(const RgbaFrame& frame, const PixelBox& box);

}  // namespace exports
