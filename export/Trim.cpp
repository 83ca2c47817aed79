/*
 * Finds the smallest box around a frame's visible pixels and copies that box out as a frame of its
 * own. VisibleBox fixes the top and bottom first, then searches only those rows for the sides.
 */
#include "export/Trim.h"

#include <algorithm>

namespace exports {

namespace {

bool RowShows(std::span<const std::uint8_t> row, const Transparency& transparency) {
    for (std::size_t at = 0; at < row.size(); at += 3)
        if (transparency.Shows(&row[at])) return true;
    return false;
}

}  // namespace

PixelBox VisibleBox(const SpriteFrame& frame, const Transparency& transparency) {
    std::uint32_t top = 0;
    while (top < frame.height && !RowShows(frame.Row(top), transparency)) ++top;
    // Leaving here also guarantees that the upward search for bottom meets a visible row and
    // stops.
    if (top == frame.height) return {0, 0, 1, 1};
    std::uint32_t bottom = frame.height;
    while (!RowShows(frame.Row(bottom - 1), transparency)) --bottom;
    // Each row between narrows the columns still to be searched.
    std::uint32_t left = frame.width, right = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        const std::uint8_t* row = frame.Row(y).data();
        std::uint32_t x = 0;
        while (x < left && !transparency.Shows(row + std::size_t(x) * 3)) ++x;
        // In a frame 8 wide, a row showing columns 3 to 5 sets left 3 and right 6. A next row
        // showing 2 to 4 moves left to 2, and its search from the right stops at 6.
        left = std::min(left, x);
        std::uint32_t end = frame.width;
        while (end > right && !transparency.Shows(row + std::size_t(end - 1) * 3)) --end;
        right = std::max(right, end);
    }
    return {left, top, right - left, bottom - top};
}

SpriteFrame Crop(const SpriteFrame& frame, const PixelBox& box) {
    SpriteFrame cropped;
    cropped.width = box.width;
    cropped.height = box.height;
    cropped.pixels.reserve(std::size_t(box.width) * box.height * 3);
    for (std::uint32_t y = box.y; y < box.y + box.height; ++y) {
        const auto row = frame.Row(y).subspan(std::size_t(box.x) * 3, std::size_t(box.width) * 3);
        cropped.pixels.insert(cropped.pixels.end(), row.begin(), row.end());
    }
    return cropped;
}

}  // namespace exports
