// The kinestrip file: a headerless run of frame records, each a FrameHeader
// followed by imageSize bytes of pixels (red, green, blue; rows padded to 4
// bytes; bottom row first unless the height is negative). Nothing counts the
// records, so appending one more record is a complete update.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct FrameHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top row first
    std::uint32_t reserved1 = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t imageSize = 0;  // bytes of pixels after the header
};
static_assert(sizeof(FrameHeader) == 24, "a frame header is six 32-bit fields with no gaps");

inline constexpr std::size_t kFrameHeaderBytes = sizeof(FrameHeader);
// Every reader holds at most this many frames of one file.
inline constexpr std::uint32_t kMaxFrames = 256;

// The header as it stands in the file: six little-endian 32-bit integers,
// whatever the byte order of the machine.
std::array<std::uint8_t, kFrameHeaderBytes> EncodeFrameHeader(const FrameHeader& header);
FrameHeader DecodeFrameHeader(std::span<const std::uint8_t, kFrameHeaderBytes> bytes);

// Whether a player can draw frames of this header: a size within the
// bitmap limits and a block that holds every row of a 24-bit picture.
bool IsDrawableFrame(const FrameHeader& header);

// The header the converter writes for a 24-bit frame of the given size.
FrameHeader MakeFrameHeader(std::int32_t width, std::int32_t height);
