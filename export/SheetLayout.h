// Where each stored picture of a sheet goes: a grid of equal cells, or boxes
// packed by MaxRects into the smallest sheet it finds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "export/MaxRects.h"

namespace exports {

struct BoxSize {
    std::uint32_t width = 0, height = 0;
};

struct SheetLayout {
    std::uint32_t width = 0, height = 0;  // the sheet's
    std::vector<Rect> places;             // one per box, in the boxes' order
};

// count cells of cellWidth × cellHeight in rows from the top left, as many
// columns as the square root of count rounded up, padding pixels between
// neighbouring cells.
SheetLayout GridLayout(std::size_t count, std::uint32_t cellWidth, std::uint32_t cellHeight, std::uint32_t padding);

// The boxes packed with padding pixels between neighbours: of the sheet
// widths tried, the one giving the least area (the squarer on a tie).
SheetLayout PackedLayout(std::span<const BoxSize> boxes, std::uint32_t padding);

}  // namespace exports
