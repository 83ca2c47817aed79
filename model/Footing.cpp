#include "model/Footing.h"

#include <algorithm>

#include "bmp/BitmapFile.h"

namespace model {

namespace {

// Runs this close are one foot from frame to frame: a planted foot drawn a
// little further back, or rolling from heel to toe, leaves such a gap.
constexpr int kSameFootGap = 2;

// Columns two runs share, negative for the gap between them.
int Overlap(const Contact& a, const Contact& b) { return std::min(a.right, b.right) - std::max(a.left, b.left) + 1; }

bool SameFoot(const Contact& a, const Contact& b) { return Overlap(a, b) >= -kSameFootGap; }

// The run of `runs` that `run` continues, the one it shares most with.
const Contact* Continued(const Contact& run, const std::vector<Contact>& runs) {
    const Contact* best = nullptr;
    for (const Contact& other : runs)
        if (SameFoot(run, other) && (!best || Overlap(run, other) > Overlap(run, *best))) best = &other;
    return best;
}

}  // namespace

FrameMask MaskOfFrameBlock(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block) {
    FrameMask mask;
    const bmp::FrameView frame{width, height, block};
    if (!frame.whole()) return mask;
    const int rows = frame.rows();
    mask.width = width;
    mask.height = rows;
    mask.opaque.resize(std::size_t(width) * std::size_t(rows));
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = frame.rowFromTop(std::uint64_t(y));
        std::uint8_t* out = mask.opaque.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, row += 3) out[x] = (row[0] | row[1] | row[2]) != 0;
    }
    return mask;
}

std::optional<int> GroundRow(std::span<const FrameMask> frames) {
    std::optional<int> lowest;
    for (const FrameMask& frame : frames)
        for (int y = frame.height - 1; y >= 0 && (!lowest || y > *lowest); --y)
            for (int x = 0; x < frame.width; ++x)
                if (frame.Opaque(x, y)) {
                    lowest = y;
                    y = -1;  // the lowest of this frame is found
                    break;
                }
    return lowest;
}

std::vector<Contact> ContactsOf(const FrameMask& frame, int groundRow, int tolerance) {
    std::vector<Contact> runs;
    const int ground = std::min(groundRow, frame.height - 1);
    const int highest = std::max(0, ground - tolerance);
    for (int x = 0; x < frame.width; ++x) {
        bool touching = false;
        for (int y = ground; y >= highest && !touching; --y) touching = frame.Opaque(x, y);
        if (!touching) continue;
        if (!runs.empty() && runs.back().right == x - 1)
            runs.back().right = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

std::vector<bool> FootDownFrames(std::span<const std::vector<Contact>> contacts) {
    std::vector<bool> down(contacts.size(), false);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::vector<Contact>& before = contacts[i == 0 ? contacts.size() - 1 : i - 1];
        for (const Contact& run : contacts[i])
            if (std::none_of(before.begin(), before.end(), [&](const Contact& old) { return SameFoot(run, old); }))
                down[i] = true;
    }
    return down;
}

std::optional<double> FittedWalkSpeed(std::span<const std::vector<Contact>> contacts) {
    // Each run of frame i + 1 that continues a run of frame i is one step of
    // a planted foot: the least squares slope over all of them, the frame
    // step being 1, is the mean of the centres' moves. A foot that comes
    // down continues nothing and adds no step.
    double moved = 0;
    std::size_t steps = 0;
    for (std::size_t i = 0; i + 1 < contacts.size(); ++i)
        for (const Contact& run : contacts[i + 1])
            if (const Contact* before = Continued(run, contacts[i])) {
                moved += run.Centre() - before->Centre();
                ++steps;
            }
    if (steps == 0) return std::nullopt;
    return -moved / double(steps);
}

}  // namespace model
