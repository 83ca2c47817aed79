/*
 * Chooses which neighbouring entries show through the current one, and paints them over it.
 * OnionLayers gives the layers in the order they are to be laid; Draw fetches each picture,
 * already zoomed, panned and tinted, from ComposedFor and blends it into an off-screen copy before
 * one blit to the window. ComposedFor keeps up to kKept finished pictures, the least recently used
 * first in line to go, so that repeated steps need not compose them again. The drawer owns those
 * device contexts and bitmaps and frees them on eviction and in its destructor.
 */
#include "editor/OnionSkin.h"

#include <algorithm>

#include "ui/BitmapInfoHeader.h"

namespace {

// The mask drops the bit each byte's shift lets fall into the byte below, and clears the top byte.
// For example 0xFF8000 with tint 0x0000FF gives 0x7F4000 + 0x00007F = 0x7F407F.
std::uint32_t Tinted(std::uint32_t pixel, std::uint32_t tint) {
    // Half each, channel by channel: the halves of two bytes never carry.
    return ((pixel >> 1) & 0x7F7F7F) + ((tint >> 1) & 0x7F7F7F);
}

// A top-down 32-bit block the size of the area, for the blends.
BITMAPINFO AreaInfo(const RECT& area) {
    BITMAPINFO info{};
    info.bmiHeader = BitmapInfoHeader(area.right - area.left, -(area.bottom - area.top), 32);
    return info;
}

}  // namespace

std::vector<OnionLayer> OnionLayers(int current, int count, const PreviewChoices& choices, int pinned) {
    std::vector<OnionLayer> layers;
    if (current < 0 || current >= count) return layers;
    if (pinned >= 0 && pinned < count && pinned != current)
        layers.push_back({pinned, kPinnedOpacity, std::nullopt, true});
    // Keeps distance - 1 between 0 and kMaxOnionFrames - 1, where it indexes kOnionOpacity.
    const int frames = std::clamp(choices.onionFrames, 0, kMaxOnionFrames);
    const bool wraps = choices.loop == PreviewLoop::Loop;
    auto neighbour = [&](int distance, int side) -> std::optional<int> {
        int index = current + side * distance;
        // The remainder of a negative index is negative in C++, hence the added count: with 5
        // entries, -1 becomes 4. A list of one entry wraps onto the current one, which is then
        // left out.
        if (wraps) index = ((index % count) + count) % count;
        if (index < 0 || index >= count || index == current) return std::nullopt;
        return index;
    };
    // Farthest first, so that the nearest neighbours are laid last, on top. With 3 looping
    // entries, current 0 and 2 frames, distance 2 lays 1 and 2; distance 1 then replaces them with
    // 2 as the one before and 1 as the one after.
    for (int distance = frames; distance >= 1; --distance) {
        const std::uint8_t opacity = kOnionOpacity[distance - 1];
        for (const int side : {-1, 1}) {
            const std::optional<int> index = neighbour(distance, side);
            if (!index) continue;
            std::optional<std::uint32_t> tint;
            if (choices.onionTinted) tint = side < 0 ? kBeforeTint : kAfterTint;
            const OnionLayer layer{*index, opacity, tint};
            // A short list meets itself round the ends: each entry is laid once, at its
            // nearest, and the pinned one as pinned.
            auto same = [&](const OnionLayer& other) { return other.index == layer.index; };
            std::erase_if(layers, [&](const OnionLayer& other) { return same(other) && !other.pinned; });
            if (std::none_of(layers.begin(), layers.end(), same)) layers.push_back(layer);
        }
    }
    return layers;
}

OnionSkinDrawer::~OnionSkinDrawer() {
    for (Composed& composed : m_composed) Free(composed);
}

// The context goes first: a bitmap cannot be deleted while it is selected into one.
void OnionSkinDrawer::Free(Composed& composed) {
    DeleteDC(composed.dc);
    DeleteObject(composed.bitmap);
}

// The context returned stays the drawer's and must be used at once, as a later call may evict and
// free it. The key leaves out area because Draw derives it from the frame's width and height,
// which are in the key; a picture with and without tint has separate entries.
HDC OnionSkinDrawer::ComposedFor(const std::shared_ptr<const bmp::Frame>& picture, std::optional<std::uint32_t> tint,
                                 const PreviewChoices& choices, int frameWidth, int frameHeight, const RECT& area) {
    const Key key{picture.get(), tint,          choices.zoom, choices.background,
                  choices.pan.x, choices.pan.y, frameWidth,   frameHeight};
    for (auto it = m_composed.begin(); it != m_composed.end(); ++it) {
        if (!(it->key == key)) continue;
        // Copied before the erase, which ends the element it points to, then put at the back as
        // the most recently used.
        Composed found = *it;
        m_composed.erase(it);
        m_composed.push_back(found);
        return found.dc;
    }
    const int width = int(area.right - area.left), height = int(area.bottom - area.top);
    std::vector<std::uint32_t> pixels = ComposeFrame(bmp::ViewOf(*picture), frameWidth, frameHeight, area, choices.zoom,
                                                     choices.background, choices.pan);
    if (tint)
        for (std::uint32_t& pixel : pixels) pixel = Tinted(pixel, *tint);
    Composed composed{key, picture, CreateCompatibleDC(nullptr), nullptr};
    composed.bitmap = CreateCompatibleBitmap(composed.dc, width, height);
    SelectObject(composed.dc, composed.bitmap);
    const BITMAPINFO info = AreaInfo(area);
    StretchDIBits(composed.dc, 0, 0, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    // Makes room before adding, so the store does not grow past kKept; the front is the entry
    // unused for longest.
    if (m_composed.size() == kKept) {
        Free(m_composed.front());
        m_composed.pop_front();
    }
    m_composed.push_back(composed);
    return composed.dc;
}

void OnionSkinDrawer::Draw(HWND frame, const std::shared_ptr<const bmp::Frame>& current,
                           const std::vector<OnionPicture>& layers, const PreviewChoices& choices) {
    RECT rect{};
    GetWindowRect(frame, &rect);
    const int frameWidth = int(rect.right - rect.left), frameHeight = int(rect.bottom - rect.top);
    const RECT area = PictureArea(frameWidth, frameHeight);
    const int width = int(area.right - area.left), height = int(area.bottom - area.top);
    // Leaves before GetDC, so there is nothing to release for a frame too small to hold a picture.
    if (width <= 0 || height <= 0) return;
    const HDC window = GetDC(frame);
    if (layers.empty()) {
        BitBlt(window, int(area.left), int(area.top), width, height,
               ComposedFor(current, std::nullopt, choices, frameWidth, frameHeight, area), 0, 0, SRCCOPY);
        ReleaseDC(frame, window);
        return;
    }
    // The layers go over a copy of the frame shown, which stays as it was for the next step.
    const HDC drawn = CreateCompatibleDC(nullptr);
    const HBITMAP drawnBitmap = CreateCompatibleBitmap(drawn, width, height);
    SelectObject(drawn, drawnBitmap);
    BitBlt(drawn, 0, 0, width, height, ComposedFor(current, std::nullopt, choices, frameWidth, frameHeight, area), 0, 0,
           SRCCOPY);
    // Laid in the order given, each over the result so far. The alpha format is 0, so the opacity
    // alone decides the mix and the pixels' top byte, which Tinted clears, plays no part: opacity
    // 64 gives about a quarter layer and three quarters of what lies beneath.
    for (const OnionPicture& under : layers)
        AlphaBlend(drawn, 0, 0, width, height,
                   ComposedFor(under.picture, under.layer.tint, choices, frameWidth, frameHeight, area), 0, 0, width,
                   height, BLENDFUNCTION{AC_SRC_OVER, 0, under.layer.opacity, 0});
    // The window gets the finished blend in one step and does not show the layers going on one by
    // one.
    BitBlt(window, int(area.left), int(area.top), width, height, drawn, 0, 0, SRCCOPY);
    ReleaseDC(frame, window);
    DeleteDC(drawn);
    DeleteObject(drawnBitmap);
}
