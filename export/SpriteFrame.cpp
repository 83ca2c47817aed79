/*
 * Copies stored 24-bit strip rows into a tightly packed, top-down frame whose colours stay
 * untouched, and reads a key colour from six hexadecimal digits.
 */
#include "export/SpriteFrame.h"

#include <algorithm>
#include <charconv>

#include "bmp/BitmapFile.h"

namespace exports {

std::optional<Colour> ParseColour(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    Colour colour;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const char* first = text.data() + channel * 2;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // "1A00ff" gives 26, 0, 255. A pair such as "0x" fails here, since only its 0 is read and
        // end stops short of first + 2.
        if (error != std::errc() || end != first + 2) return std::nullopt;
        colour[channel] = std::uint8_t(value);
    }
    return colour;
}

SpriteFrame FrameFromStrip(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block) {
    SpriteFrame frame;
    frame.width = std::uint32_t(width);
    frame.height = std::uint32_t(bmp::RowsOf(height));
    const std::size_t rowBytes = std::size_t(frame.width) * 3;
    frame.pixels.resize(rowBytes * frame.height);
    const bmp::FrameView strip{width, height, block};
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        // The view turns the stored row order round; the copy then lands at y * rowBytes, with no
        // fill bytes between rows.
        const std::span<const std::uint8_t> from = strip.pixelsFromTop(y);
        std::copy(from.begin(), from.end(), frame.pixels.begin() + std::ptrdiff_t(y * rowBytes));
    }
    return frame;
}

}  // namespace exports
