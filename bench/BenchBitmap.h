// The little that the benchmark's generator and checker share about 24-bit
// bitmaps and kinestrip records. Kept apart from the program's own reader on
// purpose: a check built on the code under test would prove nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bench {

inline constexpr std::size_t kFileHeaderBytes = 14;
inline constexpr std::size_t kInfoHeaderBytes = 40;
inline constexpr std::size_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;
inline constexpr std::size_t kFrameHeaderBytes = 24;

// The generator refuses anything larger, so a 24-bit block stays far below
// what a 32-bit size field holds.
inline constexpr std::int32_t kMaxDimension = 16384;

// 3 bytes per pixel, rounded up to a multiple of 4.
constexpr std::size_t RowBytes24(std::int32_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

inline void StoreLe16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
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
