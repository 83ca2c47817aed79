// Onion skin: the frames around the one shown, laid over it at falling
// opacity (40 %, 20 %, 10 % for one, two and three frames away), the ones
// before tinted red and the ones after green if the user asks, and a frame
// the user pinned at a fixed opacity, so that a walk cycle is drawn against
// its neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

// A layer's picture, as the one reader of an entry's pixels gives it.
struct OnionPicture {
    std::shared_ptr<const bmp::Frame> picture;
    OnionLayer layer;
};

// Draws a picture into the frame window as the choices say (ComposeFrame),
// with its layers laid over it; with none, the picture alone. Each picture
// composed for the frame (zoomed, on its background, tinted) is kept for
// the next steps while the choices and the frame's size stay, the last
// kKept of them: a preview stepping through a walk cycle composes each
// frame once.
class OnionSkinDrawer {
public:
    static constexpr std::size_t kKept = 16;

    OnionSkinDrawer() = default;
    ~OnionSkinDrawer();
    OnionSkinDrawer(const OnionSkinDrawer&) = delete;
    OnionSkinDrawer& operator=(const OnionSkinDrawer&) = delete;

    void Draw(HWND frame, const std::shared_ptr<const bmp::Frame>& current, const std::vector<OnionPicture>& layers,
              const PreviewChoices& choices);

private:
    struct Key {
        const bmp::Frame* picture;
        std::optional<std::uint32_t> tint;
        PreviewZoom zoom;
        PreviewBackground background;
        LONG panX, panY;
        int frameWidth, frameHeight;
        bool operator==(const Key&) const = default;
    };
    struct Composed {
        Key key;
        std::shared_ptr<const bmp::Frame> picture;  // held, so that no other takes its address
        HDC dc;
        HBITMAP bitmap;
    };
    // The picture composed for the frame's area, in a memory DC of the area's size.
    HDC ComposedFor(const std::shared_ptr<const bmp::Frame>& picture, std::optional<std::uint32_t> tint,
                    const PreviewChoices& choices, int frameWidth, int frameHeight, const RECT& area);
    static void Free(Composed& composed);

    std::deque<Composed> m_composed;  // the most recently used last
};
