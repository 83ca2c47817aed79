// A frame's visible box, the key colour, and a strip's frame as RGBA.
#include <gtest/gtest.h>

#include "export/RgbaFrame.h"
#include "export/Trim.h"

namespace {

using exports::PixelBox;
using exports::RgbaFrame;

// A frame of width × height with the pixels listed opaque.
RgbaFrame FrameWith(std::uint32_t width, std::uint32_t height,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown) {
    RgbaFrame frame{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
    for (const auto& [x, y] : shown) {
        std::uint8_t* pixel = frame.pixels.data() + (std::size_t(y) * width + x) * 4;
        pixel[0] = std::uint8_t(x + 1);
        pixel[1] = std::uint8_t(y + 1);
        pixel[3] = 255;
    }
    return frame;
}

TEST(VisibleBox, HoldsEveryShownPixelAndNoMore) {
    struct Case {
        const char* what;
        RgbaFrame frame;
        PixelBox box;
    };
    const Case cases[] = {
        {"nothing shown", FrameWith(4, 3, {}), {0, 0, 1, 1}},
        {"one pixel", FrameWith(4, 3, {{2, 1}}), {2, 1, 1, 1}},
        {"the corners", FrameWith(4, 3, {{0, 0}, {3, 2}}), {0, 0, 4, 3}},
        {"a diagonal", FrameWith(6, 6, {{1, 4}, {2, 3}, {4, 1}}), {1, 1, 4, 4}},
        {"the last column", FrameWith(5, 4, {{4, 0}, {4, 3}}), {4, 0, 1, 4}},
        {"a wide row", FrameWith(7, 5, {{1, 2}, {5, 2}}), {1, 2, 5, 1}},
        {"the right in a later row", FrameWith(7, 5, {{2, 1}, {3, 1}, {6, 3}}), {2, 1, 5, 3}},
    };
    for (const Case& c : cases) {
        const PixelBox box = exports::VisibleBox(c.frame);
        EXPECT_EQ(box, c.box) << c.what;
        // The crop keeps the box's pixels where they were.
        const RgbaFrame cropped = exports::Crop(c.frame, box);
        ASSERT_EQ(cropped.width, box.width) << c.what;
        ASSERT_EQ(cropped.height, box.height) << c.what;
        for (std::uint32_t y = 0; y < box.height; ++y)
            for (std::uint32_t x = 0; x < box.width * 4; ++x)
                EXPECT_EQ(cropped.Row(y)[x], c.frame.Row(box.y + y)[box.x * 4 + x]) << c.what;
    }
}

TEST(ParseColour, SixHexadecimalDigits) {
    EXPECT_EQ(exports::ParseColour("FF00ff"), (exports::Colour{255, 0, 255}));
    EXPECT_EQ(exports::ParseColour("010203"), (exports::Colour{1, 2, 3}));
    for (const char* wrong : {"", "FF00F", "FF00FF0", "#FF00F", "GG0000", "+10000", " 10000", "0x1000"})
        EXPECT_FALSE(exports::ParseColour(wrong)) << wrong;
}

TEST(FrameFromStrip, RowsFromTheTopAndTheKeyTransparent) {
    // Two rows of two pixels, padded to 8 bytes a row: bottom row first for
    // a positive height.
    const std::vector<std::uint8_t> block = {
        1, 2, 3, 255, 0, 255, 0, 0,  // the bottom row
        0, 0, 0, 4,   5, 6,   0, 0,  // the top row
    };
    const exports::Transparency black{}, magenta{false, {255, 0, 255}}, opaque{true, {}};
    struct Case {
        std::int32_t height;
        exports::Transparency transparency;
        std::vector<std::uint8_t> rgba;
    };
    const Case cases[] = {
        {2, black, {0, 0, 0, 0, 4, 5, 6, 255, 1, 2, 3, 255, 255, 0, 255, 255}},
        {2, magenta, {0, 0, 0, 255, 4, 5, 6, 255, 1, 2, 3, 255, 0, 0, 0, 0}},
        {2, opaque, {0, 0, 0, 255, 4, 5, 6, 255, 1, 2, 3, 255, 255, 0, 255, 255}},
        {-2, black, {1, 2, 3, 255, 255, 0, 255, 255, 0, 0, 0, 0, 4, 5, 6, 255}},
    };
    for (const Case& c : cases) {
        const RgbaFrame frame = exports::FrameFromStrip(2, c.height, block, c.transparency);
        EXPECT_EQ(frame.width, 2u);
        EXPECT_EQ(frame.height, 2u);
        EXPECT_EQ(frame.pixels, c.rgba) << "height " << c.height << ", key " << int(c.transparency.key[0]);
    }
}

}  // namespace
