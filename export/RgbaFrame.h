// A frame as the engines take it: red, green, blue and alpha, rows from the
// top, no fill bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace exports {

struct RgbaFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4 bytes

    std::span<const std::uint8_t> Row(std::uint32_t y) const {
        return std::span(pixels).subspan(std::size_t(y) * width * 4, std::size_t(width) * 4);
    }
    bool operator==(const RgbaFrame&) const = default;
};

using Colour = std::array<std::uint8_t, 3>;

// Which pixels of a 24-bit frame become transparent: those of the key
// colour (black, the game's own convention), or none.
struct Transparency {
    bool opaque = false;
    Colour key{0, 0, 0};
};

// "RRGGBB" in hexadecimal digits, either case; nullopt for anything else.
std::optional<Colour> ParseColour(std::string_view text);

// The frame of a kinestrip record: width × |height| pixels of 24 bits, rows
// padded to 4 bytes, the bottom row first unless height is negative. block
// holds at least that many bytes. A pixel of the key colour becomes 0, 0, 0, 0;
// every other pixel is opaque.
RgbaFrame FrameFromStrip(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block,
                         const Transparency& transparency);

}  // namespace exports
