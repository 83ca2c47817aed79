// Onion skin: the frames around the one shown, laid over it at falling
// opacity (40 %, 20 %, 10 % for one, two and three frames away), the ones
// before tinted red and the ones after green if the user asks, and a frame
// the user pinned at a fixed opacity, so that a walk cycle is drawn against
// its neighbours.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/PreviewView.h"

inline constexpr std::uint8_t kOnionOpacity[] = {102, 51, 26};
inline constexpr std::uint8_t kPinnedOpacity = 77;  // 30 %
inline constexpr std::uint32_t kBeforeTint = 0xFF0000, kAfterTint = 0x00FF00;
inline constexpr int kMaxOnionFrames = 3;

struct OnionLayer {
    int index;  // the entry
    std::uint8_t opacity;
    std::optional<std::uint32_t> tint;  // 0xRRGGBB, mixed half and half into its pixels
    bool pinned = false;
    bool operator==(const OnionLayer&) const = default;
};

// The layers over entry `current` of a list of count entries, in the order
// they are laid: the pinned entry (-1: none) first, then the farthest
// neighbours to the nearest. In Loop the neighbours wrap round the list's
// ends, as the animation does; otherwise they stop there.
std::vector<OnionLayer> OnionLayers(int current, int count, const PreviewChoices& choices, int pinned);

// A picture with its layers' pictures, as DrawPictureInFrame draws one.
struct OnionPicture {
    bmp::FrameView picture;
    OnionLayer layer;
};
void DrawWithOnionSkin(HWND frame, const bmp::FrameView& current, const std::vector<OnionPicture>& layers,
                       const PreviewChoices& choices);
