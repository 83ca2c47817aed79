#include "export/Trim.h"

#include <algorithm>

namespace exports {

namespace {

bool RowShows(std::span<const std::uint8_t> row, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t x = from; x < to; ++x)
        if (row[std::size_t(x) * 4 + 3] != 0) return true;
    return false;
}

}  // namespace

PixelBox VisibleBox(const RgbaFrame& frame) {
    std::uint32_t top = 0;
    while (top < frame.height && !RowShows(frame.Row(top), 0, frame.width)) ++top;
    if (top == frame.height) return {0, 0, 1, 1};
    std::uint32_t bottom = frame.height;
    while (!RowShows(frame.Row(bottom - 1), 0, frame.width)) --bottom;
    // Each row between narrows the columns still to be searched.
    std::uint32_t left = frame.width, right = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        const std::span<const std::uint8_t> row = frame.Row(y);
        std::uint32_t x = 0;
        while (x < left && row[std::size_t(x) * 4 + 3] == 0) ++x;
        left = std::min(left, x);
        std::uint32_t end = frame.width;
        while (end > right && row[std::size_t(end - 1) * 4 + 3] == 0) --end;
        right = std::max(right, end);
    }
    return {left, top, right - left, bottom - top};
}

RgbaFrame Crop(const RgbaFrame& frame, const PixelBox& box) {
    RgbaFrame cropped;
    cropped.width = box.width;
    cropped.height = box.height;
    cropped.pixels.reserve(std::size_t(box.width) * box.height * 4);
    for (std::uint32_t y = box.y; y < box.y + box.height; ++y) {
        const auto row = frame.Row(y).subspan(std::size_t(box.x) * 4, std::size_t(box.width) * 4);
        cropped.pixels.insert(cropped.pixels.end(), row.begin(), row.end());
    }
    return cropped;
}

}  // namespace exports
