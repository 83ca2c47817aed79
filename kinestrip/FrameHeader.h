// The kinestrip file: a headerless run of frame records, each a FrameHeader
// followed by imageSize bytes of pixels (red, green, blue; rows padded to 4
// bytes; bottom row first unless the height is negative). Nothing counts the
// records, so appending one more record is a complete update.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kinestrip {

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

// The header the converter writes for a 24-bit frame of the given size.
FrameHeader MakeFrameHeader(std::int32_t width, std::int32_t height);

// The picture's rows, whichever comes first.
std::uint64_t FrameRows(const FrameHeader& header);

// Whether frames of these headers are drawn alike: the same width and the
// same signed height (a frame stored the other way up would be drawn upside
// down by a reader that draws every frame by the first one's header).
bool SameFrameSize(const FrameHeader& a, const FrameHeader& b);

// The picture is 1 to bmp::kMaxDimension pixels each way.
bool HasShowableSize(const FrameHeader& header);
// Whether a reader may take the header's block for a picture: a showable
// size, and a block of exactly its rows of 24-bit pixels. The block size is
// a claim of the file: it is believed, and allocated, only when this holds.
bool IsLoadableFrame(const FrameHeader& header);

}  // namespace kinestrip
