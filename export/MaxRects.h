// The MaxRects bin packer with the best-short-side-fit rule, as Jukka
// Jylänki describes it in "A Thousand Ways to Pack the Bin" (2010): the
// bin's free space is kept as every maximal free rectangle, overlapping;
// a box goes into the free rectangle it leaves the least of on its shorter
// side. Boxes are never rotated: engines draw regions as they lie.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace exports {

struct Rect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class MaxRectsBin {
public:
    MaxRectsBin(std::uint32_t width, std::uint32_t height);

    // Places a box of width × height (both at least 1) where the rule puts
    // it and returns its rectangle; nullopt when no free rectangle holds it.
    std::optional<Rect> Insert(std::uint32_t width, std::uint32_t height);

private:
    // Takes away the free rectangles that placed overlaps and returns their
    // parts around it.
    std::vector<Rect> SplitFreeRects(const Rect& placed);
    // Adds the parts that no other free rectangle contains, dropping those
    // that a part contains.
    void AddMaximal(std::vector<Rect> parts);

    std::vector<Rect> m_free;
};

}  // namespace exports
