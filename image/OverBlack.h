// Pixels with an opacity composited over black, the colour the system draws
// as transparent: each colour weighed by its opacity and rounded once to the
// nearest 8-bit value.
#pragma once

#include <cstdint>

namespace image {

// colour × alpha / 255 rounded to the nearest, for 8-bit colour and alpha:
// exact for every pair by a multiply and two shifts, where a division per
// channel took a tenth of decoding a picture.
inline std::uint8_t WeighByAlpha(std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t weighed = colour * alpha + 128;
    return std::uint8_t((weighed + (weighed >> 8)) >> 8);
}

// A row of width red, green, blue, alpha pixels to red, green, blue bytes.
// 8-bit samples as WeighByAlpha weighs them, four pixels at a time in SSE2;
// 16-bit samples at their own precision, so every pixel lands within half a
// step of the exact one.
void CompositeOverBlack(const std::uint8_t* rgba, std::uint8_t* rgb, std::int32_t width);
void CompositeOverBlack(const std::uint16_t* rgba, std::uint8_t* rgb, std::int32_t width);

}  // namespace image
