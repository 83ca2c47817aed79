/*
 * Checks the arithmetic that places pixel rows in a bitmap frame: 3 bytes a pixel, rows filled up
 * to a multiple of 4 bytes, and the top row stored last unless the height is negative. One table
 * of sizes holds the free functions and the view's methods to the same numbers. The later tests
 * build real buffers, compare addresses and bytes through read-only and writable views, and settle
 * which buffers count as whole.
 */
#include "bmp/Frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "tests/bmp/TestPrinting.h"

namespace {

using bmp::Frame;
using bmp::FrameView;

// GoogleTest takes the case name from `name`, so it must be unique in the table and hold only
// letters, digits or underscores.
struct FrameCase {
    std::string name;
    std::int32_t width, height;
    std::uint64_t rowBytes, rows, bytes;
};

class FrameSizes : public testing::TestWithParam<FrameCase> {};

// Sizes up to the largest a reader gives, where bytes no longer fit 32 bits,
// and past it to the widest and the most negative a header can say.
INSTANTIATE_TEST_SUITE_P(
    Frame, FrameSizes,
    testing::Values(FrameCase{"OnePixel", 1, 1, 4, 1, 4}, FrameCase{"OnePixelTopDown", 1, -1, 4, 1, 4},
                    FrameCase{"TwoWidePadsTwo", 2, 3, 8, 3, 24}, FrameCase{"ThreeWidePadsThree", 3, -2, 12, 2, 24},
                    FrameCase{"FourWideNeedsNoFill", 4, 5, 12, 5, 60}, FrameCase{"FiveWidePadsOne", 5, 1, 16, 1, 16},
                    FrameCase{"Largest", bmp::kMaxDimension, bmp::kMaxDimension, 98304, 32768, 3221225472},
                    FrameCase{"LargestTopDown", bmp::kMaxDimension, -bmp::kMaxDimension, 98304, 32768, 3221225472},
                    FrameCase{"WidestAndMostNegative", INT32_MAX, INT32_MIN, 6442450944, 2147483648,
                              13835058055282163712u},
                    FrameCase{"NoWidth", 0, 7, 0, 7, 0}, FrameCase{"NegativeWidth", -4, 7, 0, 7, 0}),
    bmp::test::CaseName{});

// In the widest case 3 × 2147483647 = 6442450941 is filled up to 6442450944; times 2147483648
// rows, the total passes the signed 64-bit range, so it has to be counted unsigned.
TEST_P(FrameSizes, CountsRowsAndBytesWithoutOverflow) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(bmp::FrameRowBytes(c.width), c.rowBytes);
    EXPECT_EQ(bmp::RowsOf(c.height), c.rows);
    EXPECT_EQ(bmp::FrameBytes(c.width, c.height), c.bytes);
    // The view holds no pixels, so these results must come from width and height alone.
    const FrameView view{c.width, c.height, {}};
    EXPECT_EQ(view.rowBytes(), c.rowBytes);
    EXPECT_EQ(view.bytes(), c.bytes);
    EXPECT_EQ(view.topDown(), c.height < 0);
}

TEST_P(FrameSizes, StoresTheTopRowLastUnlessTopDown) {
    const FrameCase& c = GetParam();
    // c.rows - 1 is unsigned and would wrap for a height of 0; the table has no such case.
    EXPECT_EQ(bmp::StoredRow(c.height, 0), c.height < 0 ? 0 : c.rows - 1);
    EXPECT_EQ(bmp::StoredRow(c.height, c.rows - 1), c.height < 0 ? c.rows - 1 : 0);
}

// A frame whose stored row r holds r + 1 in every byte, fill bytes too.
Frame Numbered(std::int32_t width, std::int32_t height) {
    Frame frame{width, height, {}};
    for (std::uint64_t stored = 0; stored < bmp::RowsOf(height); ++stored)
        frame.frame.insert(frame.frame.end(), frame.rowBytes(), std::uint8_t(stored + 1));
    return frame;
}

TEST(Frame, RowsFromTheTopLandOnTheirStoredRows) {
    struct Case {
        std::int32_t width, height;
        std::vector<std::uint8_t> storedFromTop;  // the stored row's number, from the top row down
    };
    for (const Case& c : {Case{2, 3, {3, 2, 1}}, Case{2, -3, {1, 2, 3}}, Case{5, 1, {1}}, Case{5, -1, {1}}}) {
        const Frame frame = Numbered(c.width, c.height);
        ASSERT_TRUE(frame.whole());
        const FrameView view = bmp::ViewOf(frame);
        for (std::uint64_t fromTop = 0; fromTop < c.storedFromTop.size(); ++fromTop) {
            const std::span<const std::uint8_t> pixels = view.pixelsFromTop(fromTop);
            // Fill bytes are left out: 6 of the 8 bytes in a row of width 2.
            EXPECT_EQ(pixels.size(), std::size_t(c.width) * 3);
            // Row numbers start at 1, so minus 1 gives the stored row: for 2 × 3 the top row holds
            // 3 and starts at byte 2 × 8 = 16.
            EXPECT_EQ(pixels.data(), frame.frame.data() + (c.storedFromTop[fromTop] - 1) * frame.rowBytes());
            EXPECT_EQ(*frame.rowFromTop(fromTop), c.storedFromTop[fromTop])
                << c.width << " × " << c.height << ", row " << fromTop;
        }
    }
}

TEST(Frame, AWritableViewFillsTheStoredRow) {
    for (const std::int32_t height : {3, -3}) {
        std::vector<std::uint8_t> pixels(bmp::FrameBytes(1, height), 0);
        const bmp::WritableFrameView frame{1, height, pixels};
        frame.rowFromTop(0)[0] = 9;
        // Rows are 4 bytes here, so the top one starts at byte 8 for height 3 and at byte 0 for
        // -3.
        EXPECT_EQ(pixels[height < 0 ? 0 : 2 * frame.rowBytes()], 9) << height;
    }
}

TEST(Frame, IsWholeOnlyWithEveryRowOfASize) {
    // Three rows of 8 bytes: exactly enough for 2 × 3, so 23 is one short.
    std::vector<std::uint8_t> pixels(24);
    EXPECT_TRUE((FrameView{2, 3, pixels}.whole()));
    EXPECT_TRUE((FrameView{2, -3, pixels}.whole()));
    EXPECT_FALSE((FrameView{2, 3, std::span(pixels).first(23)}.whole()));
    EXPECT_FALSE((FrameView{0, 3, pixels}.whole()));
    EXPECT_FALSE((FrameView{2, 0, pixels}.whole()));
    // 2^31 rows of 4 bytes need 2^33 bytes; cut to 32 bits that is 0, and 24 bytes would seem
    // enough.
    EXPECT_FALSE((FrameView{1, INT32_MIN, pixels}.whole()));
}

}  // namespace
