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
// EncodePngWithAlpha. The span must stay valid until the next call. An empty
// span stops the encoding: the source sets the reason itself.
using RowFromTop = std::function<std::span<const std::uint8_t>(std::uint32_t row)>;

// The bytes of a truecolour PNG file, 8 bits a channel, of width × height
// pixels (both at least 1). With a transparent colour the file marks it so
// (a tRNS chunk): readers give every pixel of that colour alpha 0 and every
// other 255, as an alpha channel would, for three bytes a pixel instead of
// four. Returns nullopt with the reason in error when the
// encoder refuses the picture or lacks the memory for it, or when the source
// gave no row.
std::optional<std::vector<std::uint8_t>> EncodePng(std::uint32_t width, std::uint32_t height,
                                                   const RowFromTop& rowFromTop, std::string& error,
                                                   std::optional<std::array<std::uint8_t, 3>> transparent = {});
// The same with an alpha channel: rows of red, green, blue, alpha.
std::optional<std::vector<std::uint8_t>> EncodePngWithAlpha(std::uint32_t width, std::uint32_t height,
                                                            const RowFromTop& rowFromTop, std::string& error);

// The same for a frame in the kinestrip layout: red, green, blue,
// FrameRowBytes(width) bytes a row, the bottom row first unless the height is
// negative. frame holds FrameRowBytes(width) × |height| bytes.
std::optional<std::vector<std::uint8_t>> EncodeFramePng(std::int32_t width, std::int32_t height,
                                                        std::span<const std::uint8_t> frame, std::string& error);

}  // namespace image
