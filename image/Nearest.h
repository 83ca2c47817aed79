// Nearest-neighbour scaling, the one rule of every scaled drawing (the
// drawing layer's stretched copies, the editor's composer, thumbnails'
// enlargements, the program icon): a destination run of `size` pixels drawn
// from `sourceSize` source pixels starting at `start` takes, at each offset,
// the source pixel under that offset's start. Along a mirrored axis the
// offsets count from the run's far end.
#pragma once

#include <cstdint>
#include <vector>

namespace image {

constexpr std::int64_t NearestSource(std::int64_t offset, std::int64_t start, std::int64_t sourceSize,
                                     std::int64_t size, bool mirrored = false) {
    return start + (mirrored ? size - 1 - offset : offset) * sourceSize / size;
}

// NearestSource of the offsets first to last (not included), worked out
// once for a run rather than once a pixel; offsets outside [0, size) may be
// left out by starting and ending within it (a clipped run).
std::vector<std::int64_t> NearestSources(std::int64_t first, std::int64_t last, std::int64_t start,
                                         std::int64_t sourceSize, std::int64_t size, bool mirrored = false);

}  // namespace image
