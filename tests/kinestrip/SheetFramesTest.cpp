// A sheet's rectangles: those wholly inside it pass, any other is refused
// before a pixel is read, whatever its numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/SheetFrames.h"

namespace {

using kinestrip::SheetRect;

constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

image::Picture Sheet(std::int32_t height) {
    image::Picture sheet{64, height, {}};
    sheet.frame.resize(bmp::FrameRowBytes(64) * std::uint64_t(sheet.rows()));
    for (std::size_t i = 0; i < sheet.frame.size(); ++i) sheet.frame[i] = std::uint8_t(i * 7);
    return sheet;
}

TEST(SheetRect, OnlyRectanglesInsideTheSheetPass) {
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
    for (const std::int32_t height : {32, -32}) {
        const image::Picture sheet = Sheet(height);
        for (const auto& c : cases) {
            const auto problem = kinestrip::SheetRectProblem(c.rect, sheet);
            if (!c.problem) {
                EXPECT_FALSE(problem) << *problem;
                continue;
            }
            ASSERT_TRUE(problem) << c.problem;
            EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        }
    }
}

TEST(SheetRect, ARecordHoldsTheRectanglesPixelsBottomRowFirst) {
    for (const std::int32_t height : {32, -32}) {
        const image::Picture sheet = Sheet(height);
        const SheetRect rect{61, 29, 3, 3};  // the sheet's bottom right corner
        std::vector<std::uint8_t> record;
        kinestrip::MakeSheetRecord(sheet, rect, record);
        const std::uint64_t stride = bmp::FrameRowBytes(3), sheetStride = bmp::FrameRowBytes(64);
        ASSERT_EQ(record.size(), kinestrip::kFrameHeaderBytes + 3 * stride);
        for (std::uint64_t row = 0; row < 3; ++row) {
            const std::uint64_t stored = bmp::StoredRow(height, 29 + row);
            const std::uint8_t* want = sheet.frame.data() + stored * sheetStride + 61 * 3;
            const std::uint8_t* got = record.data() + kinestrip::kFrameHeaderBytes + (2 - row) * stride;
            EXPECT_TRUE(std::equal(want, want + 9, got)) << "row " << row << " from the top, height " << height;
        }
    }
}

}  // namespace
