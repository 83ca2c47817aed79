// Writer of PNG files, encoded by libspng: the way out of a kinestrip frame
// for thumbnails, extracted frames and sprite sheets, and of the program
// icon for the desktop's icon theme.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace image {

// The picture's row `row`, counted from the top: width × 3 bytes of red,
// green, blue, or width × 4 of red, green, blue, alpha for
// EncodePngWithAlpha. Rows are asked for from the top down; EncodePng goes
// over them twice, the second time from row 0 again. The span must stay
// valid until the next call. An empty span stops the encoding: the source
// sets the reason itself.
using RowFromTop = std::function<std::span<const std::uint8_t>(std::uint32_t row)>;

// A colour of the picture, red, green, blue.
using Colour = std::array<std::uint8_t, 3>;

// The bytes of a PNG file of width × height pixels (both at least 1) from
// rows of red, green, blue: a palette PNG of the exact colours when there
// are 256 or fewer, truecolour otherwise. With a transparent colour the file
// marks it so (a tRNS chunk): readers give every pixel of that colour alpha
// 0 and every other 255, as an alpha channel would. Returns nullopt with the
// reason in error when the encoder refuses the picture or lacks the memory
// for it, or when the source gave no row.
std::optional<std::vector<std::uint8_t>> EncodePng(std::uint32_t width, std::uint32_t height,
                                                   const RowFromTop& rowFromTop, std::string& error,
                                                   std::optional<Colour> transparent = {});
// A truecolour PNG with an alpha channel: rows of red, green, blue, alpha,
// each asked for once.
std::optional<std::vector<std::uint8_t>> EncodePngWithAlpha(std::uint32_t width, std::uint32_t height,
                                                            const RowFromTop& rowFromTop, std::string& error);

// EncodePng of a frame in the kinestrip layout, black transparent: red,
// green, blue, FrameRowBytes(width) bytes a row, the bottom row first unless
// the height is negative. frame holds FrameRowBytes(width) × |height| bytes.
std::optional<std::vector<std::uint8_t>> EncodeFramePng(std::int32_t width, std::int32_t height,
                                                        std::span<const std::uint8_t> frame, std::string& error);

}  // namespace image
