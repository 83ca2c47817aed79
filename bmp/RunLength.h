// Decoder of the RLE8 and RLE4 pixel streams of bitmap files.
#pragma once

#include "bmp/BitmapFile.h"

#include <cstdint>
#include <span>

namespace bmp {

// Paints the RLE8 or RLE4 stream of `layout` into `frame`, a zeroed 24-bit
// frame of FrameRowBytes(width) × rows bytes. Pixels the stream does not reach
// stay black, and so does a stream that ends without an end-of-bitmap mark.
// A run of one index that passes the end of its row ends there. Returns false
// and fills problem when the stream breaks off inside a command or would
// paint outside the picture otherwise (above its top row, or pixels given one
// by one past the end of the row); nothing is written outside the frame.
bool DecodeRunLength(const Layout& layout, std::span<const std::uint8_t> stream, std::span<std::uint8_t> frame,
                     decoding::Problem& problem);

}  // namespace bmp
