/*
 * Tabulates the source index for each offset of a run, in offset order.
 */
#include "image/Nearest.h"

namespace image {

std::vector<std::int64_t> NearestSources(std::int64_t first, std::int64_t last, std::int64_t start,
                                         std::int64_t sourceSize, std::int64_t size, bool mirrored) {
    std::vector<std::int64_t> sources;
    // Returning early keeps a reversed run's negative length from becoming a huge reserve.
    if (last <= first) return sources;
    sources.reserve(std::size_t(last - first));
    for (std::int64_t offset = first; offset < last; ++offset)
        sources.push_back(NearestSource(offset, start, sourceSize, size, mirrored));
    return sources;
}

}  // namespace image
