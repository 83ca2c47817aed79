// A frame's visible box, the key colour, and a strip's frame as the exports hold it.
#include <gtest/gtest.h>

#include "export/SpriteFrame.h"
#include "export/Trim.h"

namespace {

using exports::PixelBox;
using exports::SpriteFrame;

// A black frame of width × height with the pixels listed in other colours.
SpriteFrame FrameWith(std::uint32_t width, std::uint32_t height,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>> shown) {
    // Three bytes a pixel, rows from the top with no fill, all 0, so a pixel that is not listed is
    // black in every channel.
    SpriteFrame frame{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3, 0)};
    for (const auto& [x, y] : shown) {
        std::uint8_t* pixel = frame.pixels.data() + (std::size_t(y) * width + x) * 3;
        // The added 1 keeps even the pixel at (0, 0) from being black. Each listed pixel also
        // tells its own place, so a crop that took the wrong row or column would show other
        // values. Blue stays 0, so no pixel can be the magenta key.
        pixel[0] = std::uint8_t(x + 1);
        pixel[1] = std::uint8_t(y + 1);
    }
    return frame;
}

TEST(VisibleBox, HoldsEveryShownPixelAndNoMore) {
    struct Case {
        const char* what;
        SpriteFrame frame;
        exports::Transparency transparency;
        PixelBox box;
    };
    // Without opaque set, the colour given is the key, and left out it is black.
    const exports::Transparency black{}, magenta{false, {255, 0, 255}}, opaque{true, {}};
    // A box is x, y, width, height. The diagonal shows columns 1 to 4 and rows 1 to 4, though no
    // single pixel holds two of its edges at the top left, hence {1, 1, 4, 4}. A frame with
    // nothing shown still gets a box of one pixel, not an empty one.
    const Case cases[] = {
        {"nothing shown", FrameWith(4, 3, {}), black, {0, 0, 1, 1}},
        {"one pixel", FrameWith(4, 3, {{2, 1}}), black, {2, 1, 1, 1}},
        {"the corners", FrameWith(4, 3, {{0, 0}, {3, 2}}), black, {0, 0, 4, 3}},
        {"a diagonal", FrameWith(6, 6, {{1, 4}, {2, 3}, {4, 1}}), black, {1, 1, 4, 4}},
        {"the last column", FrameWith(5, 4, {{4, 0}, {4, 3}}), black, {4, 0, 1, 4}},
        {"a wide row", FrameWith(7, 5, {{1, 2}, {5, 2}}), black, {1, 2, 5, 1}},
        {"the right in a later row", FrameWith(7, 5, {{2, 1}, {3, 1}, {6, 3}}), black, {2, 1, 5, 3}},
        {"black under another key", FrameWith(4, 3, {{2, 1}}), magenta, {0, 0, 4, 3}},
        {"black kept", FrameWith(4, 3, {}), opaque, {0, 0, 4, 3}},
    };
    for (const Case& c : cases) {
        const PixelBox box = exports::VisibleBox(c.frame, c.transparency);
        EXPECT_EQ(box, c.box) << c.what;
        // The crop keeps the box's pixels where they were.
        const SpriteFrame cropped = exports::Crop(c.frame, box);
        // The sizes stop the test when they differ, because the loops below index the crop by the
        // box.
        ASSERT_EQ(cropped.width, box.width) << c.what;
        ASSERT_EQ(cropped.height, box.height) << c.what;
        for (std::uint32_t y = 0; y < box.height; ++y)
            for (std::uint32_t x = 0; x < box.width * 3; ++x)
                EXPECT_EQ(cropped.Row(y)[x], c.frame.Row(box.y + y)[box.x * 3 + x]) << c.what;
    }
}

TEST(ParseColour, SixHexadecimalDigits) {
    EXPECT_EQ(exports::ParseColour("FF00ff"), (exports::Colour{255, 0, 255}));
    EXPECT_EQ(exports::ParseColour("010203"), (exports::Colour{1, 2, 3}));
    // The first three fail by their length of 0, 5 and 7. The others have the right length but a
    // character that is no digit, among them the sign, space and 0x that strtol would accept.
    for (const char* wrong : {"", "FF00F", "FF00FF0", "#FF00F", "GG0000", "+10000", " 10000", "0x1000"})
        EXPECT_FALSE(exports::ParseColour(wrong)) << wrong;
}

// Two pixels take 6 bytes and a stored row 8, so the values 90 to 93 are fill and must not turn up
// in the frame.
TEST(FrameFromStrip, RowsFromTheTopWithoutTheirFill) {
    // Two rows of two pixels, padded to 8 bytes a row.
    const std::vector<std::uint8_t> block = {
        1, 2, 3, 4,  5,  6,  90, 91,  // stored first: the bottom row unless the height is negative
        7, 8, 9, 10, 11, 12, 92, 93,  // stored second
    };
    const std::vector<std::uint8_t> bottomUp = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    const std::vector<std::uint8_t> topDown = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The same block is read both ways. The sign of the height only tells the order of the rows,
    // so -2 still gives a frame 2 high.
    for (const auto& [height, pixels] : {std::pair{2, bottomUp}, std::pair{-2, topDown}}) {
        const SpriteFrame frame = exports::FrameFromStrip(2, height, block);
        EXPECT_EQ(frame.width, 2u);
        EXPECT_EQ(frame.height, 2u);
        EXPECT_EQ(frame.pixels, pixels) << "height " << height;
    }
}

}  // namespace
