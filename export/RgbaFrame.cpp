/*
 * Turns stored 24-bit strip pixels into top-down RGBA rows, with pixels of the key colour cleared,
 * and reads that key colour from six hexadecimal digits.
 */
#include "export/RgbaFrame.h"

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
        // Both digits must be used up: from_chars stops at the first character that is no
        // hexadecimal digit, so "1g" gives 1 with end one short and is refused.
        if (error != std::errc() || end != first + 2) return std::nullopt;
        colour[channel] = std::uint8_t(value);
    }
    return colour;
}

RgbaFrame FrameFromStrip(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block,
                         const Transparency& transparency) {
    RgbaFrame frame;
    frame.width = std::uint32_t(width);
    // Negated in 64 bits, as the lowest 32-bit height has no positive counterpart in 32 bits.
    frame.height = height < 0 ? std::uint32_t(-std::int64_t(height)) : std::uint32_t(height);
    frame.pixels.resize(std::size_t(frame.width) * frame.height * 4);
    const std::uint64_t stride = bmp::FrameRowBytes(width);
    std::uint8_t* to = frame.pixels.data();
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        // Found afresh for each row, which skips the fill bytes: a width of 3 uses 9 bytes of a
        // 12-byte stride.
        const std::uint8_t* from = block.data() + bmp::StoredRow(height, y) * stride;
        for (std::uint32_t x = 0; x < frame.width; ++x, from += 3, to += 4) {
            const bool clear = !transparency.opaque && from[0] == transparency.key[0] &&
                               from[1] == transparency.key[1] && from[2] == transparency.key[2];
            if (clear) {
                to[0] = to[1] = to[2] = to[3] = 0;
            } else {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
        }
    }
    return frame;
}

}  // namespace exports
