// Onion skin: the frames around the one shown, laid over it at falling
// opacity (40 %, 20 %, 10 % for one, two and three frames away), the ones
// before tinted red and the ones after green if the user asks, and a frame
// the user pinned at a fixed opacity, so that a walk cycle is drawn against
// its neighbours.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/PreviewView.h"
#include "kinestrip/Converter.h"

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
    FrameView picture;
    OnionLayer layer;
};
void DrawWithOnionSkin(HWND frame, const FrameView& current, const std::vector<OnionPicture>& layers,
                       const PreviewChoices& choices);

// An entry's pixels as a frame.
struct EntryFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;
    FrameView View() const { return {width, height, rgb}; }
};

// The pixels of entries, read once while their files stay as they were
// (same file, size and time). What is kept is bounded (64 MiB) and starts
// over when full; a frame handed out stays whole while it is held. The
// program's thread alone uses it.
class EntryFrames {
public:
    // Null for an entry that cannot be read as a frame.
    std::shared_ptr<const EntryFrame> Of(const kinestrip::FrameSource& source);

private:
    struct Identity {
        std::uint64_t device, inode, size;
        std::int64_t modifiedNs;
        bool operator==(const Identity&) const = default;
    };
    struct Kept {
        Identity identity;
        std::shared_ptr<const EntryFrame> frame;
    };
    std::map<std::pair<std::string, std::optional<std::uint64_t>>, Kept> m_kept;
    std::size_t m_bytes = 0;
};
