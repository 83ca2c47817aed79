#include "editor/OnionSkin.h"

#include <algorithm>

namespace {

std::uint32_t Tinted(std::uint32_t pixel, std::uint32_t tint) {
    // Half each, channel by channel: the halves of two bytes never carry.
    return ((pixel >> 1) & 0x7F7F7F) + ((tint >> 1) & 0x7F7F7F);
}

// A top-down 32-bit block the size of the area, for the blends.
BITMAPINFO AreaInfo(const RECT& area) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = area.right - area.left;
    info.bmiHeader.biHeight = -(area.bottom - area.top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

std::vector<OnionLayer> OnionLayers(int current, int count, const PreviewChoices& choices, int pinned) {
    std::vector<OnionLayer> layers;
    if (current < 0 || current >= count) return layers;
    if (pinned >= 0 && pinned < count && pinned != current)
        layers.push_back({pinned, kPinnedOpacity, std::nullopt, true});
    const int frames = std::clamp(choices.onionFrames, 0, kMaxOnionFrames);
    const bool wraps = choices.loop == PreviewLoop::Loop;
    auto neighbour = [&](int distance, int side) -> std::optional<int> {
        int index = current + side * distance;
        if (wraps) index = ((index % count) + count) % count;
        if (index < 0 || index >= count || index == current) return std::nullopt;
        return index;
    };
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

void DrawWithOnionSkin(HWND frame, const bmp::FrameView& current, const std::vector<OnionPicture>& layers,
                       const PreviewChoices& choices) {
    RECT rect{};
    GetWindowRect(frame, &rect);
    const int frameWidth = int(rect.right - rect.left), frameHeight = int(rect.bottom - rect.top);
    const RECT area = PictureArea(frameWidth, frameHeight);
    const int width = int(area.right - area.left), height = int(area.bottom - area.top);
    if (width <= 0 || height <= 0) return;
    const BITMAPINFO info = AreaInfo(area);
    const HDC composed = CreateCompatibleDC(nullptr);
    const HBITMAP composedBitmap = CreateCompatibleBitmap(composed, width, height);
    SelectObject(composed, composedBitmap);
    const HDC layer = CreateCompatibleDC(nullptr);
    const HBITMAP layerBitmap = CreateCompatibleBitmap(layer, width, height);
    SelectObject(layer, layerBitmap);

    const std::vector<std::uint32_t> pixels =
        ComposeFrame(current, frameWidth, frameHeight, area, choices.zoom, choices.background, choices.pan);
    StretchDIBits(composed, 0, 0, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    for (const OnionPicture& under : layers) {
        std::vector<std::uint32_t> laid =
            ComposeFrame(under.picture, frameWidth, frameHeight, area, choices.zoom, choices.background, choices.pan);
        if (under.layer.tint)
            for (std::uint32_t& pixel : laid) pixel = Tinted(pixel, *under.layer.tint);
        StretchDIBits(layer, 0, 0, width, height, 0, 0, width, height, laid.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        AlphaBlend(composed, 0, 0, width, height, layer, 0, 0, width, height,
                   BLENDFUNCTION{AC_SRC_OVER, 0, under.layer.opacity, 0});
    }
    const HDC window = GetDC(frame);
    BitBlt(window, int(area.left), int(area.top), width, height, composed, 0, 0, SRCCOPY);
    ReleaseDC(frame, window);
    DeleteDC(layer);
    DeleteObject(layerBitmap);
    DeleteDC(composed);
    DeleteObject(composedBitmap);
}
