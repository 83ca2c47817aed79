// Where a walking character's feet meet the ground, from its frames alone:
// the ground row, each frame's contact points, the frames where a foot comes
// down, and the walk speed that keeps a planted foot still. Black is
// transparent, as the game draws it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace model {

// Which pixels of a frame are not transparent, top row first.
struct FrameMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> opaque;  // width × height, 1 where a pixel is not black

    bool Opaque(int x, int y) const { return opaque[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
};

// The mask of a kinestrip frame's pixel block (IsLoadableFrame holds): rows
// padded to 4 bytes, bottom row first unless the height is negative.
FrameMask MaskOfFrameBlock(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block);

// A run of columns touching the ground, [left, right] in frame pixels.
struct Contact {
    int left = 0;
    int right = 0;
    double Centre() const { return (left + right) / 2.0; }
    friend bool operator==(const Contact&, const Contact&) = default;
};

// The lowest row (from the top) that is not transparent in any frame; none
// when every frame is wholly transparent.
std::optional<int> GroundRow(std::span<const FrameMask> frames);

// The runs of columns whose lowest opaque pixel lies on the ground row or
// within `tolerance` rows above it, left to right. Frames of another height
// than the ground was found in are measured from their own bottom.
std::vector<Contact> ContactsOf(const FrameMask& frame, int groundRow, int tolerance = 1);

// Whether a foot comes down in frame i: it touches the ground with a run
// that is no foot of the frame before (none within two columns of it; the
// last frame comes before the first, as the walk loops).
std::vector<bool> FootDownFrames(std::span<const std::vector<Contact>> contacts);

// The walk speed in pixels a frame that keeps planted feet still: the least
// squares slope of each planted foot's centre against the frame number, over
// every pair of frames in which a run is the same foot as one before, negated (a
// foot drawn moving back is still when the body moves forward as fast).
// None when no foot stays down for two frames.
std::optional<double> FittedWalkSpeed(std::span<const std::vector<Contact>> contacts);

}  // namespace model
