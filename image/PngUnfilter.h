// The five row filters of PNG undone: none, sub, up, average and paeth.
//
// The hot loop of reading a PNG file: up is a plain loop the compiler
// vectorises, and for pixels of 3 and 4 bytes sub, average and paeth work
// a whole pixel at a time in SSE2 (the x86-64 baseline), each pixel
// depending on the one before it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace image {

// The filter types a row may name in its first byte.
inline constexpr std::uint8_t kLastPngFilter = 4;

// Undoes filter on a row of length bytes, whole pixels of bytesPerPixel
// bytes (1 to 4): out[i] from filtered[i] and the bytes already undone, left of it
// and in previous. filtered and out may be the same row, or rows that do not
// overlap; previous is the row above, unfiltered (zeros above the first
// row). Returns false, writing nothing, for a filter type above kLastPngFilter.
bool UnfilterRow(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* out, const std::uint8_t* previous,
                 std::size_t length, int bytesPerPixel);

}  // namespace image
