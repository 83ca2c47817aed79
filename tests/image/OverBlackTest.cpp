// Compositing 8-bit colours over black by multiplying and shifting, against
// the exact quotient rounded, for every colour and alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "image/OverBlack.h"

namespace {

TEST(OverBlack, EveryEightBitColourAndAlphaRoundsToTheNearest) {
    for (std::uint32_t colour = 0; colour < 256; ++colour)
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha)
            ASSERT_EQ(image::WeighByAlpha(colour, alpha), std::lround(colour * alpha / 255.0))
                << colour << " at alpha " << alpha;
}

TEST(OverBlack, ARowOfRgbaBecomesRgbWithEachPixelWeighedByItsOwnAlpha) {
    const std::uint8_t rgba[] = {255, 128, 0, 255, 255, 128, 1, 0, 200, 100, 50, 128};
    std::uint8_t rgb[9] = {};
    image::CompositeOverBlack(rgba, rgb, 3);
    const std::uint8_t expected[] = {255, 128, 0, 0, 0, 0, 100, 50, 25};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rgb[i], expected[i]) << "byte " << i;
}

}  // namespace
