// Hand-made 24-bit bitmap files whose every byte a test controls: pixel
// values, fill bytes, and header fields that real writers would never get wrong.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct Bitmap24Fixture {
    std::int32_t width = 2;
    std::int32_t height = 2;
    // Blue, green, red of the pixel at (x, stored row), as the file stores it.
    std::function<std::array<std::uint8_t, 3>(int x, int row)> pixel = [](int x, int row) {
        return std::array<std::uint8_t, 3>{std::uint8_t(10 + x), std::uint8_t(20 + row), std::uint8_t(30 + x + row)};
    };
    std::uint8_t fillByte = 0xEE;            // written into every row's padding
    std::optional<std::uint32_t> sizeImage;  // biSizeImage; default: the rows' size
    std::uint32_t gapBeforePixels = 0;       // bytes between headers and pixels
    std::int64_t truncateTo = -1;            // cut the file to this length
};

std::vector<std::uint8_t> BuildBitmap24(const Bitmap24Fixture& fixture);

// Row length of a 24-bit row: 3 × width rounded up to a multiple of 4.
inline std::size_t RowBytes24(std::int32_t width) { return (std::size_t(width) * 3 + 3) / 4 * 4; }
