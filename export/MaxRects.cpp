#include "export/MaxRects.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace exports {

namespace {

bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

MaxRectsBin::MaxRectsBin(std::uint32_t width, std::uint32_t height) { m_free.push_back({0, 0, width, height}); }

std::optional<Rect> MaxRectsBin::Insert(std::uint32_t width, std::uint32_t height) {
    // Best short side fit; ties go to the better long side fit, then to the
    // topmost and leftmost place, so that a tall bin fills from the top.
    using Score = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    constexpr std::uint32_t kWorst = std::numeric_limits<std::uint32_t>::max();
    Score best{kWorst, kWorst, kWorst, kWorst};
    std::optional<Rect> placed;
    for (const Rect& free : m_free) {
        if (free.width < width || free.height < height) continue;
        const std::uint32_t leftOverX = free.width - width, leftOverY = free.height - height;
        const Score score{std::min(leftOverX, leftOverY), std::max(leftOverX, leftOverY), free.y, free.x};
        if (score < best) {
            best = score;
            placed = Rect{free.x, free.y, width, height};
        }
    }
    if (!placed) return std::nullopt;
    AddMaximal(SplitFreeRects(*placed));
    return placed;
}

std::vector<Rect> MaxRectsBin::SplitFreeRects(const Rect& placed) {
    std::vector<Rect> parts;
    for (std::size_t i = 0; i < m_free.size();) {
        const Rect free = m_free[i];
        if (!Overlap(free, placed)) {
            ++i;
            continue;
        }
        // The up to four maximal rectangles of free around placed.
        if (placed.x > free.x) parts.push_back({free.x, free.y, placed.x - free.x, free.height});
        if (placed.x + placed.width < free.x + free.width)
            parts.push_back(
                {placed.x + placed.width, free.y, free.x + free.width - placed.x - placed.width, free.height});
        if (placed.y > free.y) parts.push_back({free.x, free.y, free.width, placed.y - free.y});
        if (placed.y + placed.height < free.y + free.height)
            parts.push_back(
                {free.x, placed.y + placed.height, free.width, free.y + free.height - placed.y - placed.height});
        m_free[i] = m_free.back();
        m_free.pop_back();
    }
    return parts;
}

void MaxRectsBin::AddMaximal(std::vector<Rect> parts) {
    // The rectangles kept contain none of each other, so only what the new
    // parts contain, or are contained in, goes.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool contained = false;
        for (std::size_t j = 0; j < parts.size() && !contained; ++j)
            contained = j != i && Contains(parts[j], parts[i]) && (parts[j] != parts[i] || j < i);
        for (std::size_t j = 0; j < m_free.size() && !contained; ++j) contained = Contains(m_free[j], parts[i]);
        if (contained) {
            parts[i].width = 0;  // dropped below
            continue;
        }
        std::erase_if(m_free, [&](const Rect& free) { return Contains(parts[i], free); });
    }
    for (const Rect& part : parts)
        if (part.width != 0) m_free.push_back(part);
}

}  // namespace exports
