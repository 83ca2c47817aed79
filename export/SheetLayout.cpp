#include "export/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

namespace exports {

SheetLayout GridLayout(std::size_t count, std::uint32_t cellWidth, std::uint32_t cellHeight, std::uint32_t padding) {
    const std::size_t columns = std::size_t(std::ceil(std::sqrt(double(count))));
    const std::size_t rows = (count + columns - 1) / columns;
    SheetLayout layout;
    layout.width = std::uint32_t(columns * cellWidth + (columns - 1) * padding);
    layout.height = std::uint32_t(rows * cellHeight + (rows - 1) * padding);
    for (std::size_t i = 0; i < count; ++i)
        layout.places.push_back({std::uint32_t(i % columns * (cellWidth + padding)),
                                 std::uint32_t(i / columns * (cellHeight + padding)), cellWidth, cellHeight});
    return layout;
}

namespace {

// The boxes in the order given, into a bin of binWidth × binHeight; the
// layout is cut to what they take. nullopt when they do not all fit.
std::optional<SheetLayout> PackInto(std::uint32_t binWidth, std::uint32_t binHeight, std::span<const BoxSize> boxes,
                                    std::span<const std::size_t> order, std::uint32_t padding) {
    MaxRectsBin bin(binWidth, binHeight);
    SheetLayout layout;
    layout.places.resize(boxes.size());
    for (std::size_t index : order) {
        // Each box takes its padding on its right and bottom, where the
        // sheet's edge needs none: the sheet is cut to the boxes themselves.
        const std::optional<Rect> place = bin.Insert(boxes[index].width + padding, boxes[index].height + padding);
        if (!place) return std::nullopt;
        layout.places[index] = {place->x, place->y, boxes[index].width, boxes[index].height};
        layout.width = std::max(layout.width, place->x + boxes[index].width);
        layout.height = std::max(layout.height, place->y + boxes[index].height);
    }
    return layout;
}

}  // namespace

SheetLayout PackedLayout(std::span<const BoxSize> boxes, std::uint32_t padding) {
    if (boxes.empty()) return {};
    std::uint64_t area = 0;
    std::uint32_t tallest = 0;
    std::uint32_t widest = 0;
    for (const BoxSize& box : boxes) {
        area += std::uint64_t(box.width + padding) * (box.height + padding);
        tallest = std::max(tallest, box.height + padding);
        widest = std::max(widest, box.width + padding);
    }
    // Longest side first, the order that left the least room unused on
    // walks and jumps (bench/export_packing): better than by height, area,
    // width or perimeter, and within a few tenths of a percent of choosing
    // the best-fitting box at every step, at under a third of the time and
    // without its square growth in the number of boxes.
    std::vector<std::size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::max(boxes[a].width, boxes[a].height) > std::max(boxes[b].width, boxes[b].height);
    });
    // Widths around the square of the boxes' area, from half to twice its
    // side; each bin starts as tall as the area needs and grows until all fit.
    // The widths grow by the twelfth root of two a step, 25 of them: the
    // command has no need of the maths library's pow for that (loading it
    // costs every run of kinestrip).
    constexpr double kTwelfthRootOfTwo = 1.0594630943592953;
    const double side = std::sqrt(double(area));
    SheetLayout best;
    std::uint64_t bestArea = 0;
    double wanted = side / 2;
    for (int step = 0; step <= 24; ++step, wanted *= kTwelfthRootOfTwo) {
        // Rounded to the nearest whole width; wanted is positive and far below 2^52.
        const std::uint32_t binWidth = std::max(widest, std::uint32_t(wanted + 0.5));
        std::optional<SheetLayout> layout;
        for (std::uint64_t binHeight = std::max<std::uint64_t>(tallest, (area + binWidth - 1) / binWidth);
             !(layout = PackInto(binWidth, std::uint32_t(std::min<std::uint64_t>(binHeight, UINT32_MAX)), boxes, order,
                                 padding));
             binHeight += binHeight / 32 + 1) {}
        const std::uint64_t layoutArea = std::uint64_t(layout->width) * layout->height;
        const auto squareness = [](const SheetLayout& l) { return std::max(l.width, l.height); };
        if (best.places.empty() || layoutArea < bestArea ||
            (layoutArea == bestArea && squareness(*layout) < squareness(best))) {
            best = std::move(*layout);
            bestArea = layoutArea;
        }
    }
    return best;
}

}  // namespace exports
