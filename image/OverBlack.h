// Pixels with an opacity composited over black, the colour the system draws
// as transparent: each colour weighed by its opacity and rounded once to the
// nearest 8-bit value.
#pragma once

#include <cstdint>
#include <limits>

namespace image {

// colour × alpha / 255 rounded to the nearest, for 8-bit colour and alpha:
// exact for every pair by a multiply and two shifts, where a division per
// channel took a tenth of decoding a picture.
inline std::uint8_t WeighByAlpha(std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t weighed = colour * alpha + 128;
    return std::uint8_t((weighed + (weighed >> 8)) >> 8);
}

// A row of width red, green, blue, alpha pixels of Sample (8 or 16 bits) to
// red, green, blue bytes. 16-bit samples are weighed at their own precision,
// so every pixel lands within half a step of the exact one.
template <typename Sample>
void CompositeOverBlack(const Sample* rgba, std::uint8_t* rgb, std::int32_t width) {
    if constexpr (sizeof(Sample) == 1) {
        for (std::int32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
            rgb[0] = WeighByAlpha(rgba[0], rgba[3]);
            rgb[1] = WeighByAlpha(rgba[1], rgba[3]);
            rgb[2] = WeighByAlpha(rgba[2], rgba[3]);
        }
    } else {
        constexpr std::uint64_t kFull = std::numeric_limits<Sample>::max();
        constexpr std::uint64_t kFullSquared = kFull * kFull;  // colour × alpha of an opaque white
        for (std::int32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
            const std::uint64_t alpha = rgba[3];
            for (int channel = 0; channel < 3; ++channel)
                rgb[channel] = std::uint8_t((rgba[channel] * alpha * 255 + kFullSquared / 2) / kFullSquared);
        }
    }
}

}  // namespace image
