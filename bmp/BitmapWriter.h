// Writes 24-bit bitmap files, the way back from a kinestrip frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bmp {

// A whole uncompressed 24-bit bitmap file (14-byte file header, 40-byte info
// header, rows) from a frame in the kinestrip layout: red, green, blue per
// pixel, FrameRowBytes(width) bytes per row, rows in the order the height's
// sign gives (negative: top row first), which the file keeps.
// frame should hold FrameRowBytes(width) × |height| bytes; rows it lacks are
// written black, and nothing beyond it is read.
std::vector<std::uint8_t> EncodeBitmap24(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame);

// The file header and info header of a 24-bit bitmap.
inline constexpr std::size_t kBitmap24HeaderBytes = 14 + 40;

// Makes file, which holds kBitmap24HeaderBytes of room and then a frame's
// FrameRowBytes(width) × |height| bytes in the kinestrip layout, the whole
// bitmap EncodeBitmap24 gives: writes the headers into the room and turns
// the rows into the file's, in place. For a frame read straight into place.
void TurnIntoBitmap24(std::int32_t width, std::int32_t height, std::span<std::uint8_t> file);

}  // namespace bmp
