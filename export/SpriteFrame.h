// A frame as the exports hold it: red, green, blue, rows from the top, no
// fill bytes, with a rule that says which pixels show. Transparency is a key
// colour, as the game draws frames, so a frame keeps the strip's own bytes
// and the sheet can mark that one colour transparent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace exports {

using Colour = std::array<std::uint8_t, 3>;

// Which pixels of a frame show nothing: those of the key colour (black, the
// game's own convention), or none.
struct Transparency {
    bool opaque = false;
    Colour key{0, 0, 0};

    bool Shows(const std::uint8_t* pixel) const {
        return opaque || pixel[0] != key[0] || pixel[1] != key[1] || pixel[2] != key[2];
    }
};

struct SpriteFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 3 bytes

    std::span<const std::uint8_t> Row(std::uint32_t y) const {
        return std::span(pixels).subspan(std::size_t(y) * width * 3, std::size_t(width) * 3);
    }
    bool operator==(const SpriteFrame&) const = default;
};

// "RRGGBB" in hexadecimal digits, either case; nullopt for anything else.
std::optional<Colour> ParseColour(std::string_view text);

// The frame of a kinestrip record: width × |height| pixels of 24 bits, rows
// padded to 4 bytes, the bottom row first unless height is negative. block
// holds at least that many bytes.
SpriteFrame FrameFromStrip(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> block);

}  // namespace exports
