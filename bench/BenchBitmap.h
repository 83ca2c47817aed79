// The little that the benchmarks (the generator, the checker, the editor's)
// share about 24-bit bitmaps and kinestrip records. Kept apart from the program's own reader on
// purpose: a check built on the code under test would prove nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bench {

inline constexpr std::size_t kFileHeaderBytes = 14;
inline constexpr std::size_t kInfoHeaderBytes = 40;
inline constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;
inline constexpr std::size_t kFrameHeaderBytes = 24;

// The generator refuses anything larger, so a 24-bit block stays far below
// what a 32-bit size field holds.
inline constexpr std::int32_t kMaxDimension = 16384;

// 3 bytes per pixel, rounded up to a multiple of 4.
constexpr std::size_t RowBytes24(std::int32_t width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

inline void StoreLe16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The file and info headers of an uncompressed bottom-up 24-bit bitmap.
inline std::vector<std::uint8_t> BitmapHeaders24(std::int32_t width, std::int32_t height, std::uint32_t imageSize) {
    std::vector<std::uint8_t> headers(kPixelOffset, 0);
    headers[0] = 'B';
    headers[1] = 'M';
    StoreLe32(headers, 2, static_cast<std::uint32_t>(kPixelOffset) + imageSize);
    StoreLe32(headers, 10, static_cast<std::uint32_t>(kPixelOffset));
    const std::size_t info = kFileHeaderBytes;
    StoreLe32(headers, info + 0, static_cast<std::uint32_t>(kInfoHeaderBytes));
    StoreLe32(headers, info + 4, static_cast<std::uint32_t>(width));
    StoreLe32(headers, info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up
    StoreLe16(headers, info + 12, 1);                                  // planes
    StoreLe16(headers, info + 14, 24);                                 // bits per pixel
    StoreLe32(headers, info + 16, 0);                                  // uncompressed
    StoreLe32(headers, info + 20, imageSize);
    StoreLe32(headers, info + 24, 2835);  // 72 dpi
    StoreLe32(headers, info + 28, 2835);
    return headers;
}

// A whole bitmap file of one colour.
inline std::vector<std::uint8_t> SolidBitmap24(std::int32_t width, std::int32_t height, std::uint8_t red,
                                               std::uint8_t green, std::uint8_t blue) {
    const std::size_t rowBytes = RowBytes24(width);
    std::vector<std::uint8_t> file = BitmapHeaders24(width, height, static_cast<std::uint32_t>(rowBytes * height));
    file.resize(kPixelOffset + rowBytes * static_cast<std::size_t>(height), 0);
    for (std::int32_t row = 0; row < height; ++row)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = file.data() + kPixelOffset + static_cast<std::size_t>(row) * rowBytes + x * 3;
            pixel[0] = blue;
            pixel[1] = green;
            pixel[2] = red;
        }
    return file;
}

inline std::uint16_t LoadLe16(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

inline std::uint32_t LoadLe32(std::span<const std::uint8_t> in, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{in[at + i]} << (8 * i);
    }
    return value;
}

}  // namespace bench
