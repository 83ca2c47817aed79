// Scaling a frame to fit a square: the size it gets, pixels repeated when
// enlarging, averaged when reducing, in either row order.
#include "image/FitFrame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bmp/BitmapFile.h"

namespace {

struct SizeCase {
    std::uint32_t width, height, box, fittedWidth, fittedHeight;
};

TEST(FittedSize, KeepsTheProportionsAndNeverReachesZero) {
    const SizeCase cases[] = {
        {2, 2, 128, 128, 128},      {40, 30, 128, 128, 96},    {30, 40, 128, 96, 128},
        {1024, 512, 256, 256, 128}, {128, 128, 128, 128, 128}, {3, 1000, 128, 1, 128},
        {1000, 3, 128, 128, 1},     {5, 3, 4, 4, 2},           {1, 1, 1, 1, 1},
    };
    for (const SizeCase& c : cases) {
        std::uint32_t width = 0, height = 0;
        image::FittedSize(c.width, c.height, c.box, width, height);
        EXPECT_EQ(width, c.fittedWidth) << c.width << " x " << c.height << " in " << c.box;
        EXPECT_EQ(height, c.fittedHeight) << c.width << " x " << c.height << " in " << c.box;
    }
}

// A frame in the kinestrip layout whose pixel (x, y from the top) is value(x, y).
std::vector<std::uint8_t> Frame(int width, int height, std::uint8_t (*value)(int x, int y)) {
    // A negative height means the top row is stored first; its absolute value is the number of
    // rows.
    const int rows = height < 0 ? -height : height;
    const std::size_t stride = bmp::FrameRowBytes(width);
    std::vector<std::uint8_t> frame(stride * rows, 0xEE);  // fill bytes that must not show
    for (int y = 0; y < rows; ++y) {
        // For an upright frame of two rows, y = 0 goes to stored row 1 and y = 1 to stored row 0.
        // Each channel is one more than the channel before it, so swapped channels show as well.
        const int stored = height < 0 ? y : rows - 1 - y;
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                frame[stored * stride + 3 * x + channel] = std::uint8_t(value(x, y) + channel);
    }
    return frame;
}

// Distinct for every pixel as long as x stays below 10. The largest use, x = 4 and y = 2, gives
// 240, and 242 in the last channel, which still fits a byte.
std::uint8_t Checker(int x, int y) { return std::uint8_t(10 * x + 100 * y); }

// Whether a fitted picture is whole, of width × rows, the top row first.
testing::AssertionResult IsFitted(const bmp::Frame& picture, std::int32_t width, std::int32_t rows) {
    if (picture.width == width && picture.height == -rows && picture.whole()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a frame of " << picture.width << " × " << picture.height << " in "
                                       << picture.frame.size() << " bytes, not a whole one of " << width << " × "
                                       << -rows;
}

TEST(FitFrame, EnlargingRepeatsEveryPixelWithoutBlending) {
    for (int height : {2, -2}) {
        const auto frame = Frame(3, height, Checker);
        const bmp::Frame picture = image::FitFrame(3, height, frame, 9);
        ASSERT_TRUE(IsFitted(picture, 9, 6));
        for (std::uint32_t y = 0; y < 6; ++y)
            for (std::uint32_t x = 0; x < 9; ++x)
                EXPECT_EQ(picture.pixelsFromTop(y)[x * 3], Checker(int(x / 3), int(y / 3)))
                    << "(" << x << ", " << y << ") of a frame " << height << " high";
    }
}

TEST(FitFrame, ReducingAveragesTheBlockUnderEachPixel) {
    for (int height : {4, -4}) {
        // Each 2 x 2 block holds 0, 10, 100, 110 (+ channel): its mean is 55.
        const auto frame = Frame(4, height, [](int x, int y) { return std::uint8_t(10 * (x % 2) + 100 * (y % 2)); });
        const bmp::Frame picture = image::FitFrame(4, height, frame, 2);
        ASSERT_TRUE(IsFitted(picture, 2, 2));
        for (std::uint32_t y = 0; y < 2; ++y)
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_EQ(picture.pixelsFromTop(y)[i], 55 + i % 3) << "row " << y << ", byte " << i;
    }
}

TEST(FitFrame, AFrameOfTheBoxSizeIsCopiedTopRowFirst) {
    const auto frame = Frame(5, 3, Checker);
    const bmp::Frame picture = image::FitFrame(5, 3, frame, 5);
    ASSERT_TRUE(IsFitted(picture, 5, 3));
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 5; ++x)
            for (std::uint32_t channel = 0; channel < 3; ++channel)
                EXPECT_EQ(picture.pixelsFromTop(y)[x * 3 + channel], Checker(int(x), int(y)) + channel);
}

}  // namespace

namespace {

// Read a row at a time, a frame is scaled as it is whole, each row it uses
// asked for once, from the top down; a row that cannot be had stops it.
TEST(FitRows, AsksForEachRowItUsesOnceFromTheTopDown) {
    const struct {
        int width, height;
        std::uint32_t box;
        std::uint32_t rowsAsked;
    } cases[] = {
        {3, 2, 9, 2},   // enlarging: each source row once, however often it repeats
        {4, 6, 2, 6},   // reducing: every row under the result
        {5, -3, 5, 3},  // copying, top row first
        {2, 300, 100, 300},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> frame = Frame(c.width, c.height, Checker);
        const std::size_t stride = bmp::FrameRowBytes(c.width);
        std::vector<std::uint32_t> asked;
        const auto picture = image::FitRows(c.width, c.height, c.box, [&](std::uint32_t fromTop) {
            asked.push_back(fromTop);
            return std::span<const std::uint8_t>(frame).subspan(bmp::StoredRow(c.height, fromTop) * stride, stride);
        });
        ASSERT_TRUE(picture);
        const bmp::Frame whole = image::FitFrame(c.width, c.height, frame, c.box);
        EXPECT_EQ(picture->frame, whole.frame) << c.width << " x " << c.height;
        EXPECT_EQ(asked.size(), c.rowsAsked) << c.width << " x " << c.height;
        EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()) &&
                    std::adjacent_find(asked.begin(), asked.end()) == asked.end())
            << c.width << " x " << c.height;
    }
    std::uint32_t asked = 0;
    const std::vector<std::uint8_t> frame = Frame(4, 6, Checker);
    EXPECT_FALSE(image::FitRows(4, 6, 2, [&](std::uint32_t fromTop) {
        ++asked;
        return fromTop < 3 ? std::span<const std::uint8_t>(frame).subspan(0, 12) : std::span<const std::uint8_t>();
    }));
    EXPECT_EQ(asked, 4u) << "nothing more is asked for after a row was not had";
}

}  // namespace
