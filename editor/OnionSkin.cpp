#include "editor/OnionSkin.h"

#include <sys/stat.h>

#include <algorithm>

#include "image/ImageFile.h"
#include "kinestrip/FrameOfStrip.h"

namespace {

constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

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

void DrawWithOnionSkin(HWND frame, const FrameView& current, const std::vector<OnionPicture>& layers,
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
        ComposeFrame(current, frameWidth, frameHeight, area, choices.zoom, choices.background);
    StretchDIBits(composed, 0, 0, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    for (const OnionPicture& under : layers) {
        std::vector<std::uint32_t> laid =
            ComposeFrame(under.picture, frameWidth, frameHeight, area, choices.zoom, choices.background);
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

std::shared_ptr<const EntryFrame> EntryFrames::Of(const kinestrip::FrameSource& source) {
    struct stat facts {};
    if (::stat(source.path.c_str(), &facts) != 0) return nullptr;
    const Identity identity{facts.st_dev, facts.st_ino, std::uint64_t(facts.st_size),
                            std::int64_t(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec};
    auto key = std::make_pair(source.path, source.stripFrame);
    if (const auto found = m_kept.find(key); found != m_kept.end() && found->second.identity == identity)
        return found->second.frame;
    auto frame = std::make_shared<EntryFrame>();
    if (source.IsStripFrame()) {
        const kinestrip::FrameRead read = kinestrip::ReadFrame(source.path, *source.stripFrame, frame->rgb);
        if (read.outcome != kinestrip::FrameRead::Outcome::Read) return nullptr;
        frame->width = read.header.width;
        frame->height = read.header.height;
    } else {
        decoding::Problem problem;
        std::optional<image::Picture> picture = image::ReadImageFile(source.path, problem);
        if (!picture) return nullptr;
        frame->width = picture->width;
        frame->height = picture->height;
        frame->rgb = std::move(picture->frame);
    }
    if (m_bytes + frame->rgb.size() > kKeptBytes) {
        m_kept.clear();
        m_bytes = 0;
    }
    if (const auto old = m_kept.find(key); old != m_kept.end()) m_bytes -= old->second.frame->rgb.size();
    m_bytes += frame->rgb.size();
    m_kept[std::move(key)] = Kept{identity, frame};
    return frame;
}
