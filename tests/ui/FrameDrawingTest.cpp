/*
 * Draws the player's current frame into a memory bitmap and reads the pixels back one by one. The
 * strips come from a bitmap file put through the converter or from records made by hand, and the
 * fixture's player loads them before DrawCurrentFrame is called. A pixel read before the first
 * draw gives the background that untouched places must keep. Each test puts the old bitmap back
 * into the device context before it deletes its own, as GDI does not delete a bitmap that is still
 * selected.
 */
#include "ui/FrameDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kinestrip/Converter.h"
#include "support/BitmapBuilder.h"
#include "support/KinestripRecords.h"
#include "support/StripPlayerFixture.h"
#include "support/TempDir.h"

namespace {

using kinestrip::AppendBitmapFrames;
using kinestrip::MakeFrameHeader;
using Bytes = std::vector<std::uint8_t>;

// A record of the converter's header and a block of one byte value.
Bytes WholeRecord(std::int32_t width, std::int32_t height, std::uint8_t fill) {
    // The size is passed twice, once for what the header declares and once for the bytes that
    // follow, so the record is complete.
    const std::uint32_t blockSize = MakeFrameHeader(width, height).imageSize;
    return HandMadeRecord(width, height, blockSize, blockSize, fill);
}

// Plain tests use this class. Those that run once per height need a parameter interface as well,
// which the class below adds.
class FrameDrawing : public StripPlayerFixture {};

// Pixels drawn into a memory bitmap, as the bitmap file had them.
class Drawing : public FrameDrawing, public ::testing::WithParamInterface<std::int32_t> {
protected:
    COLORREF PixelAt(HDC dc, int x, int y) { return GetPixel(dc, x, y); }
};

TEST_P(Drawing, ShowsTheSourceBitmapsPixelsAtTheGivenPlace) {
    Bitmap24Fixture fixture;
    fixture.height = GetParam();
    // Blue, green and red in that order, with a different colour for each of the four pixels: red
    // alone runs 0x80, 0x81, 0x82, 0x83. Swapped channels, columns or rows therefore show up.
    fixture.pixel = [](int x, int row) {
        return std::array<std::uint8_t, 3>{std::uint8_t(0x10 + x), std::uint8_t(0x40 + row),
                                           std::uint8_t(0x80 + x + 2 * row)};
    };
    const std::string bitmap = dir / "a.bmp";
    WriteFileBytes(bitmap, BuildBitmap24(fixture));
    ASSERT_TRUE(AppendBitmapFrames(path, bitmap, nullptr)[0].Written());
    player.Load(path.c_str());

    HDC dc = CreateCompatibleDC(nullptr);
    // A 2 x 2 frame at (3, 2) covers columns 3 and 4 and rows 2 and 3, which leaves a margin on
    // all four sides to catch stray pixels.
    HBITMAP target = CreateCompatibleBitmap(dc, 6, 5);
    HGDIOBJ old = SelectObject(dc, target);
    const COLORREF background = GetPixel(dc, 0, 0);
    DrawCurrentFrame(dc, 3, 2, player);

    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            COLORREF expected = background;
            if (x >= 3 && x < 5 && y >= 2 && y < 4) {
                const int px = x - 3, top = y - 2;
                // Stored rows run bottom-up for a positive height.
                const int row = fixture.height > 0 ? 1 - top : top;
                // For height 2 the top line is stored row 1; for -2 it is stored row 0.
                const auto bgr = fixture.pixel(px, row);
                expected = RGB(bgr[2], bgr[1], bgr[0]);
            }
            ASSERT_EQ(PixelAt(dc, x, y), expected) << "first wrong pixel at (" << x << ", " << y << ")";
        }
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Heights, Drawing, ::testing::Values(2, -2));

TEST_F(FrameDrawing, DrawFarOutsideTheTargetDrawsNothingAndOverflowsNothing) {
    Load(WholeRecord(3, -2, 0x55));
    // Without a loaded frame the checks below would pass for the wrong reason.
    ASSERT_EQ(player.FrameCount(), 1u);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(dc, target);
    const COLORREF before = GetPixel(dc, 0, 0);
    // The frame's far edge lies past the largest int: UndefinedBehaviorSanitizer
    // stops the test if any sum of a position and a size overflows.
    for (const auto& [x, y] : {std::pair{INT_MAX, 0}, std::pair{0, INT_MAX}, std::pair{INT_MAX - 1, INT_MAX - 1},
                               std::pair{INT_MIN, INT_MIN}}) {
        // INT_MIN tests the other direction: the part of the frame to skip would be 0 - INT_MIN,
        // which does not fit an int either.
        DrawCurrentFrame(dc, x, y, player);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(GetPixel(dc, x, y), before) << "drawn at (" << x << ", " << y << ")";
    DrawCurrentFrame(dc, -1, -1, player);  // partly inside: clipped, not refused
    // The 3 x 2 frame now starts at (-1, -1), so its pixel (1, 1) lands on (0, 0). This also shows
    // that the fill differs from the background, so the loop above could have seen a wrong draw.
    EXPECT_NE(GetPixel(dc, 0, 0), before);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST_F(FrameDrawing, DrawWithNoFrameDrawsNothing) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(dc, 2, 2);
    HGDIOBJ old = SelectObject(dc, target);
    const COLORREF before = GetPixel(dc, 1, 1);
    // Nothing has been loaded yet; the second draw follows a load that yields no frame to show.
    DrawCurrentFrame(dc, 0, 0, player);
    Load(HandMadeRecord(2, 2, MakeFrameHeader(2, 2).imageSize, 0, 0xFF));  // a header whose block is missing
    DrawCurrentFrame(dc, 0, 0, player);
    // A 2 x 2 frame at the origin would cover this pixel, so one look serves for both draws.
    EXPECT_EQ(GetPixel(dc, 1, 1), before);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

}  // namespace
