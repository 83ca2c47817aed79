// The nearest-neighbour rule every scaled drawing follows.
#include "image/Nearest.h"

#include <gtest/gtest.h>

namespace {

using Sources = std::vector<std::int64_t>;

TEST(NearestSources, TakeThePixelUnderEachStart) {
    const struct Case {
        const char* name;
        // The run is half-open, first to last - 1, in offsets of a result size wide; start shifts
        // the source, so "from a start" at offset 1 expects 5 + 1 * 4 / 2 = 7.
        std::int64_t first, last, start, sourceSize, size;
        // Mirroring flips the offset before scaling: "mirrored down" turns offset 0 into 1 and
        // expects 1 * 4 / 2 = 2, where flipping the source index instead would give 3.
        bool mirrored;
        Sources expected;
    } cases[] = {
        {"copy", 0, 3, 0, 3, 3, false, {0, 1, 2}},
        {"up", 0, 6, 0, 3, 6, false, {0, 0, 1, 1, 2, 2}},
        {"up by a fraction", 0, 5, 0, 2, 5, false, {0, 0, 0, 1, 1}},
        {"down", 0, 3, 0, 7, 3, false, {0, 2, 4}},
        {"from a start", 0, 2, 5, 4, 2, false, {5, 7}},
        {"mirrored", 0, 4, 0, 2, 4, true, {1, 1, 0, 0}},
        {"mirrored down", 0, 2, 0, 4, 2, true, {2, 0}},
        {"clipped run", 2, 5, 0, 3, 6, false, {1, 1, 2}},
        {"clipped mirrored run", 1, 3, 10, 4, 4, true, {12, 11}},
        {"empty run", 3, 3, 0, 3, 6, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::NearestSources(c.first, c.last, c.start, c.sourceSize, c.size, c.mirrored), c.expected)
            << c.name;
        // The one-offset form must agree with the run; expected starts at first, hence the
        // subtraction, and an empty run skips this loop.
        for (std::int64_t offset = c.first; offset < c.last; ++offset)
            EXPECT_EQ(image::NearestSource(offset, c.start, c.sourceSize, c.size, c.mirrored),
                      c.expected[std::size_t(offset - c.first)])
                << c.name << " at " << offset;
    }
}

}  // namespace
