// A sheet's rectangles: those wholly inside it pass, any other is refused
// before a pixel is read, whatever its numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/SheetFrames.h"

namespace {

using kinestrip::SheetRect;
using kinestrip::SheetTrim;

// Adding even 1 to this overflows, so a check that compares x + width with the sheet's width would
// go wrong on it.
constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// A row is 192 bytes and the fill steps by 7 modulo 256, so the pattern shifts by 64 from one row
// to the next and repeats only every fourth. A pixel taken from a neighbouring row or column
// therefore shows up as a difference.
image::Picture Sheet(std::int32_t height) {
    image::Picture sheet{64, height, {}};
    sheet.frame.resize(bmp::FrameRowBytes(64) * std::uint64_t(sheet.rows()));
    for (std::size_t i = 0; i < sheet.frame.size(); ++i) sheet.frame[i] = std::uint8_t(i * 7);
    return sheet;
}

// The cases sit on both sides of the edge: a single pixel at 63, 31 is the last one inside, while
// 64, 0 and 0, 32 are the first ones out. Sizes of zero or less, or too big for a picture, get a
// refusal of their own.
TEST(SheetCell, OnlyRectanglesInsideTheSheetPass) {
    const struct {
        SheetRect rect;
        const char* problem;  // the start of the refusal, or nullptr when it passes
    } cases[] = {
        {{0, 0, 64, 32}, nullptr},
        {{63, 31, 1, 1}, nullptr},
        {{64, 0, 1, 1}, "its rectangle 1 × 1 at 64, 0 lies outside the sheet of 64 × 32"},
        {{0, 32, 1, 1}, "its rectangle 1 × 1 at 0, 32 lies outside"},
        {{kHuge, 0, 1, 1}, "its rectangle 1 × 1 at 9223372036854775807, 0 lies outside"},
        {{0, kHuge, 1, 1}, "its rectangle 1 × 1 at 0, 9223372036854775807 lies outside"},
        {{-1, 0, 1, 1}, "its rectangle 1 × 1 at -1, 0 lies outside"},
        {{0, 0, 0, 1}, "its rectangle 0 × 1 at 0, 0 is not a picture's size"},
        {{0, 0, 1, kHuge}, "its rectangle 1 × 9223372036854775807 at 0, 0 is not a picture's size"},
        {{0, 0, -5, 1}, "its rectangle -5 × 1 at 0, 0 is not a picture's size"},
    };
    // The sign of the height only says which way up the rows are stored, so both sheets must give
    // the same answers, with 32 in the text.
    for (const std::int32_t height : {32, -32}) {
        const image::Picture sheet = Sheet(height);
        for (const auto& c : cases) {
            const auto problem = kinestrip::SheetCellProblem({c.rect}, sheet);
            if (!c.problem) {
                EXPECT_FALSE(problem) << *problem;
                continue;
            }
            ASSERT_TRUE(problem) << c.problem;
            // rfind from position 0 matches only at the start, which suits cases that hold just
            // the beginning of the message.
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
}

TEST(SheetCell, ARecordHoldsTheRectanglesPixelsBottomRowFirst) {
    for (const std::int32_t height : {32, -32}) {
        const image::Picture sheet = Sheet(height);
        // 61 + 3 = 64 and 29 + 3 = 32, so the rectangle touches both edges and a slip by one would
        // leave the sheet.
        const SheetRect rect{61, 29, 3, 3};  // the sheet's bottom right corner
        std::vector<std::uint8_t> record;
        kinestrip::MakeSheetRecord(sheet, {rect}, record);
        const std::uint64_t stride = bmp::FrameRowBytes(3), sheetStride = bmp::FrameRowBytes(64);
        ASSERT_EQ(record.size(), kinestrip::kFrameHeaderBytes + 3 * stride);
        for (std::uint64_t row = 0; row < 3; ++row) {
            // Rows are counted from the top here. Row 29 is stored as row 2 in the bottom-up sheet
            // and as row 29 in the top-down one.
            const std::uint64_t stored = bmp::StoredRow(height, 29 + row);
            const std::uint8_t* want = sheet.frame.data() + stored * sheetStride + 61 * 3;
            // The record is bottom row first whichever way the sheet is stored, so the top row of
            // three comes last, at 2 × 12 bytes into the block. Nine bytes are compared, leaving
            // out the 3 of padding.
            const std::uint8_t* got = record.data() + kinestrip::kFrameHeaderBytes + (2 - row) * stride;
            EXPECT_TRUE(std::equal(want, want + 9, got)) << "row " << row << " from the top, height " << height;
        }
    }
}

// A trim gives the rectangle's place in the full frame, then that frame's width and height. At 4,
// 6 a 3 × 2 place just fills 7 × 8, as 4 + 3 = 7 and 6 + 2 = 8; one step right or down is refused.
// The place must also have the rectangle's own size, as nothing is scaled.
TEST(SheetCell, OnlyTrimsThatPlaceTheRectangleInAFullFramePass) {
    const SheetRect rect{10, 5, 3, 2};
    const struct {
        SheetTrim trim;
        const char* problem;  // the refusal, or nullptr when it passes
    } cases[] = {
        {{{0, 0, 3, 2}, 3, 2}, nullptr},
        {{{4, 6, 3, 2}, 7, 8}, nullptr},
        {{{5, 6, 3, 2}, 7, 8}, "its place 3 × 2 at 5, 6 lies outside its full frame of 7 × 8"},
        {{{4, 7, 3, 2}, 7, 8}, "its place 3 × 2 at 4, 7 lies outside its full frame of 7 × 8"},
        {{{-1, 0, 3, 2}, 7, 8}, "its place 3 × 2 at -1, 0 lies outside its full frame of 7 × 8"},
        {{{kHuge, 0, 3, 2}, 7, 8}, "its place 3 × 2 at 9223372036854775807, 0 lies outside its full frame of 7 × 8"},
        {{{0, 0, 2, 2}, 7, 8},
         "its place in the full frame, 2 × 2 at 0, 0, is not the size of its rectangle 3 × 2 at 10, 5"},
        {{{0, 0, 3, 2}, 0, 8}, "its full frame of 0 × 8 is not a picture's size"},
        {{{0, 0, 3, 2}, 7, kHuge}, "its full frame of 7 × 9223372036854775807 is not a picture's size"},
    };
    const image::Picture sheet = Sheet(32);
    for (const auto& c : cases) {
        const auto problem = kinestrip::SheetCellProblem({rect, c.trim}, sheet);
        if (!c.problem) {
            EXPECT_FALSE(problem) << *problem;
            continue;
        }
        ASSERT_TRUE(problem) << c.problem;
        EXPECT_EQ(*problem, c.problem);
    }
}

TEST(SheetCell, ATrimmedRecordIsItsFullFrameBlackAroundTheRectangle) {
    for (const std::int32_t height : {32, -32}) {
        const image::Picture sheet = Sheet(height);
        const SheetRect rect{61, 29, 3, 3};
        const kinestrip::SheetCell cell{rect, SheetTrim{{2, 1, 3, 3}, 6, 5}};
        std::vector<std::uint8_t> record;
        kinestrip::MakeSheetRecord(sheet, cell, record);
        const std::uint64_t stride = bmp::FrameRowBytes(6), sheetStride = bmp::FrameRowBytes(64);
        ASSERT_EQ(record.size(), kinestrip::kFrameHeaderBytes + 5 * stride);
        // The header has to announce the full frame's width of 6, not the rectangle's 3.
        EXPECT_EQ(kinestrip::DecodeFrameHeader(std::span<const std::uint8_t, kinestrip::kFrameHeaderBytes>(
                                                   record.data(), kinestrip::kFrameHeaderBytes))
                      .width,
                  6);
        for (std::uint64_t row = 0; row < 5; ++row) {
            const std::uint8_t* got = record.data() + kinestrip::kFrameHeaderBytes + (4 - row) * stride;
            for (std::uint64_t x = 0; x < 6; ++x) {
                // The place 3 × 3 at 2, 1 covers columns 2 to 4 and rows 1 to 3.
                const bool inside = row >= 1 && row < 4 && x >= 2 && x < 5;
                const std::uint8_t black[3] = {0, 0, 0};
                // The offsets undo the placement: 61 - 2 = 59 and 29 - 1 = 28, so x 2, row 1 of
                // the frame is 61, 29 of the sheet.
                const std::uint8_t* want =
                    inside ? sheet.frame.data() + bmp::StoredRow(height, 28 + row) * sheetStride + (59 + x) * 3 : black;
                EXPECT_TRUE(std::equal(want, want + 3, got + x * 3))
                    << "x " << x << ", row " << row << " from the top, height " << height;
            }
        }
    }
}

}  // namespace
