// A frame scaled to fit a square, as a thumbnail shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bmp/Frame.h"
#include "image/PngWriter.h"

namespace image {

// The size a width × height picture takes when scaled to fit box × box with
// its proportions kept: the longer side becomes box, the shorter one is
// rounded and never less than 1.
void FittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t box, std::uint32_t& fittedWidth,
                std::uint32_t& fittedHeight);

// A frame in the kinestrip layout (FrameRowBytes(width) bytes a row, bottom
// row first unless height < 0; width > 0, height != 0, frame whole) scaled to
// FittedSize, as a frame of the top row first (the order a PNG file holds its
// rows in; box is at most bmp::kMaxDimension). A smaller frame is enlarged by repeating its pixels, so pixel
// art stays sharp; a larger one is reduced by averaging the pixels under each
// pixel of the result, so nothing flickers away; one of that size is copied.
bmp::Frame FitFrame(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame, std::uint32_t box);

// FitFrame of a frame read a row at a time (at least width × 3 bytes, valid
// until the next call; empty when it cannot be had), each row asked for once,
// from the top down: a frame of any size costs one row of memory. Rows the
// scaling does not use are never asked for. nullopt when a row was not had.
std::optional<bmp::Frame> FitRows(std::int32_t width, std::int32_t height, std::uint32_t box,
                                  const RowFromTop& sourceRow);

}  // namespace image
