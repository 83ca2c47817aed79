// Compositing 8-bit colours over black by multiplying and shifting, against
// the exact quotient rounded, for every colour and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "image/OverBlack.h"

namespace {

TEST(OverBlack, EveryEightBitColourAndAlphaRoundsToTheNearest) {
    for (std::uint32_t colour = 0; colour < 256; ++colour)
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
            ASSERT_EQ(image::WeighByAlpha(colour, alpha), std::lround(colour * alpha / 255.0))
                << colour << " at alpha " << alpha;
}

// A row of every colour at every alpha, four pixels at a time and the rest
// one by one: each channel the exact quotient rounded.
TEST(OverBlack, EveryPixelOfALongRowIsWeighedByItsOwnAlpha) {
    constexpr std::int32_t kWidth = 256 * 256 + 3;
    std::vector<std::uint8_t> rgba;
    for (std::int32_t x = 0; x < kWidth; ++x)
        rgba.insert(rgba.end(),
                    {std::uint8_t(x), std::uint8_t(255 - x % 256), std::uint8_t(x * 7), std::uint8_t(x >> 8)});
    std::vector<std::uint8_t> rgb(std::size_t(kWidth) * 3 + 1, 0xEE);
    image::CompositeOverBlack(rgba.data(), rgb.data(), kWidth);
    for (std::int32_t x = 0; x < kWidth; ++x)
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint8_t* pixel = rgba.data() + 4 * std::size_t(x);
            ASSERT_EQ(rgb[3 * std::size_t(x) + channel], std::lround(pixel[channel] * pixel[3] / 255.0))
                << "pixel " << x << ", channel " << channel;
        }
    EXPECT_EQ(rgb.back(), 0xEE) << "written past the row";
}

TEST(OverBlack, ARowOfRgbaBecomesRgbWithEachPixelWeighedByItsOwnAlpha) {
    const std::uint8_t rgba[] = {255, 128, 0, 255, 255, 128, 1, 0, 200, 100, 50, 128};
    std::uint8_t rgb[9] = {};
    image::CompositeOverBlack(rgba, rgb, 3);
    const std::uint8_t expected[] = {255, 128, 0, 0, 0, 0, 100, 50, 25};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rgb[i], expected[i]) << "byte " << i;
}

}  // namespace
