// The picture frame's drawing, pixel by pixel: zoom, Fit, clipping and the
// backgrounds; and the speeds, zoom steps and counter text.
#include "editor/PreviewView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0x000000;
constexpr std::uint32_t kFace = 0xC0C0C0, kLight = 0xFFFFFF, kDark = 0xCCCCCC;
constexpr int kFrameWidth = 333, kFrameHeight = 238;

// The checkerboard at a point of the frame: 8-pixel squares from the frame's corner.
std::uint32_t CheckerAt(int x, int y) { return ((x / 8 + y / 8) % 2) ? kDark : kLight; }

// The frame as drawn: area pixels at their frame coordinates.
struct Drawn {
    RECT area;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[std::size_t(y - area.top) * std::size_t(area.right - area.left) + std::size_t(x - area.left)];
    }
};

// A picture in the record layout from 0xRRGGBB colours, top row first:
// stored bottom row first, or top row first with a negative height.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    bmp::FrameView View() const { return {width, height, rgb}; }
};
Picture Stored(int width, int height, const std::vector<std::uint32_t>& colours, bool topDown = false) {
    Picture picture{width, topDown ? -height : height, {}};
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    picture.rgb.assign(rowBytes * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            std::uint8_t* p =
                picture.rgb.data() + std::size_t(topDown ? y : height - 1 - y) * rowBytes + std::size_t(x) * 3;
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
        }
    return picture;
}

Drawn Compose(const Picture& picture, PreviewZoom zoom, PreviewBackground background) {
    const RECT area = PictureArea(kFrameWidth, kFrameHeight);
    return {area, ComposeFrame(picture.View(), kFrameWidth, kFrameHeight, area, zoom, background)};
}

// Compares every pixel of the area with expected(x, y) and names the first wrong one.
template <class Expected>
void ExpectPixels(const Drawn& drawn, Expected expected) {
    for (int y = int(drawn.area.top); y < drawn.area.bottom; ++y)
        for (int x = int(drawn.area.left); x < drawn.area.right; ++x)
            ASSERT_EQ(drawn.At(x, y), expected(x, y)) << "at " << x << ", " << y;
}

// Red, green over blue, black.
const std::vector<std::uint32_t> kTwoByTwoColours = {kRed, kGreen, kBlue, kBlack};
const Picture kTwoByTwo = Stored(2, 2, kTwoByTwoColours);

TEST(PreviewView, TwoByTwoAtFourTimesIsFourBlocksOfFourByFour) {
    const Drawn drawn = Compose(kTwoByTwo, PreviewZoom::Four, PreviewBackground::DialogColour);
    // 8 × 8 centred: 166 - 4, 119 - 4.
    ExpectPixels(drawn, [](int x, int y) {
        const int px = x - 162, py = y - 115;
        if (px < 0 || py < 0 || px >= 8 || py >= 8) return kFace;
        return kTwoByTwoColours[std::size_t(py / 4 * 2 + px / 4)];
    });
}

TEST(PreviewView, BlackAsTransparentShowsTheCheckerboardThroughBlackOnly) {
    const Drawn drawn = Compose(kTwoByTwo, PreviewZoom::Four, PreviewBackground::BlackAsTransparent);
    ExpectPixels(drawn, [](int x, int y) {
        const int px = x - 162, py = y - 115;
        if (px < 0 || py < 0 || px >= 8 || py >= 8) return CheckerAt(x, y);
        const std::uint32_t p = kTwoByTwoColours[std::size_t(py / 4 * 2 + px / 4)];
        return p == kBlack ? CheckerAt(x, y) : p;
    });
}

TEST(PreviewView, TheCheckerboardAloneKeepsBlackPixels) {
    const Drawn drawn = Compose(kTwoByTwo, PreviewZoom::Four, PreviewBackground::Checkerboard);
    EXPECT_EQ(drawn.At(162 + 6, 115 + 6), kBlack);
    EXPECT_EQ(drawn.At(20, 20), CheckerAt(20, 20));
    EXPECT_NE(CheckerAt(20, 20), CheckerAt(28, 20));  // the squares alternate
}

// Pixel (x, y) of a picture whose colour tells its position.
std::uint32_t Tell(int x, int y) { return std::uint32_t(x) << 12 | std::uint32_t(y); }
Picture Telling(int width, int height, bool topDown = false) {
    std::vector<std::uint32_t> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) colours.push_back(Tell(x, y));
    return Stored(width, height, colours, topDown);
}

TEST(PreviewView, EightTimesIsCentredAndClippedToTheFrameInEitherRowOrder) {
    // 64 × 64 at 8× is 512 × 512, wider and taller than the frame: its middle shows.
    for (const bool topDown : {false, true}) {
        const Drawn drawn = Compose(Telling(64, 64, topDown), PreviewZoom::Eight, PreviewBackground::DialogColour);
        const int left = 166 - 256, top = 119 - 256;
        ExpectPixels(drawn, [&](int x, int y) { return Tell((x - left) / 8, (y - top) / 8); });
    }
}

TEST(PreviewView, FitZoomsBySquarePixelsWhileThePictureFits) {
    // The area is 327 × 222: a 32 × 20 picture fits 10 times across, 11 times down.
    const Drawn drawn = Compose(Telling(32, 20), PreviewZoom::Fit, PreviewBackground::DialogColour);
    const int left = 166 - 160, top = 119 - 100;
    ExpectPixels(drawn, [&](int x, int y) {
        const int px = x - left, py = y - top;
        if (px < 0 || py < 0 || px >= 320 || py >= 200) return kFace;
        return Tell(px / 10, py / 10);
    });
}

TEST(PreviewView, FitShrinksALargerPictureToTheArea) {
    const Drawn drawn = Compose(Telling(1024, 1024), PreviewZoom::Fit, PreviewBackground::Checkerboard);
    // 222 × 222, the area's height, centred across, and in the area from its
    // top: the caption takes none of its rows.
    const int left = 166 - 111, top = int(drawn.area.top);
    ExpectPixels(drawn, [&](int x, int y) {
        const int px = x - left, py = y - top;
        if (px < 0 || py < 0 || px >= 222 || py >= 222) return CheckerAt(x, y);
        return Tell(px * 1024 / 222, py * 1024 / 222);
    });
}

// Black as transparent where the scaling could drift from the rule: black
// along every edge of the picture, scaled up, up past the area, down to
// it, stored bottom row first or top row first. Each shown pixel is the
// picture's pixel under its start, the checkerboard where that is black.
struct KeyedCase {
    const char* name;
    int width, height;
    PreviewZoom zoom;
    int left, top, shownWidth, shownHeight;  // where the picture lands in the frame
};
const KeyedCase kKeyedCases[] = {
    {"twice", 20, 10, PreviewZoom::Two, 146, 109, 40, 20},
    {"eight times", 30, 20, PreviewZoom::Eight, 46, 39, 240, 160},
    {"eight times past the area", 64, 64, PreviewZoom::Eight, -90, -137, 512, 512},
    {"shrunk across", 700, 300, PreviewZoom::Fit, 3, 49, 327, 140},
    {"shrunk down", 300, 1000, PreviewZoom::Fit, 133, 13, 66, 222},
};

TEST(PreviewView, BlackAsTransparentHoldsAtTheEdgesScaledUpAndDownInEitherRowOrder) {
    for (const KeyedCase& c : kKeyedCases)
        for (const bool topDown : {false, true}) {
            auto colour = [&](int x, int y) {
                const bool edge = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
                return edge ? kBlack : Tell(x, y) | 0x800000;
            };
            std::vector<std::uint32_t> colours;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) colours.push_back(colour(x, y));
            SCOPED_TRACE(std::string(c.name) + (topDown ? ", top row first" : ", bottom row first"));
            const Drawn drawn =
                Compose(Stored(c.width, c.height, colours, topDown), c.zoom, PreviewBackground::BlackAsTransparent);
            ExpectPixels(drawn, [&](int x, int y) {
                const int px = x - c.left, py = y - c.top;
                if (px < 0 || py < 0 || px >= c.shownWidth || py >= c.shownHeight) return CheckerAt(x, y);
                const std::uint32_t p = colour(px * c.width / c.shownWidth, py * c.height / c.shownHeight);
                return p == kBlack ? CheckerAt(x, y) : p;
            });
        }
}

TEST(PreviewView, APictureWithNoPixelsOrTooFewLeavesTheBackground) {
    const Drawn drawn = Compose(Picture{}, PreviewZoom::Fit, PreviewBackground::Checkerboard);
    ExpectPixels(drawn, CheckerAt);
    // Nor does a block shorter than its size says.
    Picture cut = Telling(4, 4);
    cut.rgb.pop_back();
    ExpectPixels(Compose(cut, PreviewZoom::Fit, PreviewBackground::Checkerboard), CheckerAt);
}

TEST(PreviewView, SpeedsTickAtTheirIntervals) {
    const std::vector<std::pair<int, UINT>> table = {{5, 200}, {8, 125}, {10, 100}, {12, 83},
                                                     {15, 67}, {24, 42}, {30, 33}};
    ASSERT_EQ(table.size(), kPreviewSpeeds.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(kPreviewSpeeds[i], table[i].first);
        EXPECT_EQ(PreviewIntervalMs(table[i].first), table[i].second) << table[i].first << " frames a second";
    }
}

TEST(PreviewView, ZoomStepsStopAtTheEnds) {
    const std::vector<PreviewZoom> order = {PreviewZoom::One, PreviewZoom::Two, PreviewZoom::Four, PreviewZoom::Eight,
                                            PreviewZoom::Fit};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(ZoomedIn(order[i]), order[std::min(i + 1, order.size() - 1)]) << i;
        EXPECT_EQ(ZoomedOut(order[i]), order[i == 0 ? 0 : i - 1]) << i;
    }
}

// The corner the caption names is a pixel of the picture: where the picture
// fits the area one way, that way its first column or row.
TEST(PreviewView, TheViewsCornerIsAPixelOfThePictureEvenWhereItFitsOneWay) {
    struct Case {
        int width, height;
        PreviewZoom zoom;
        POINT corner;
    };
    const RECT area = PictureArea(kFrameWidth, kFrameHeight);
    // 320 × 384 in an area of 327 × 222: whole across, its rows from (13 + 73) / 2 = 43.
    const std::vector<Case> cases = {{160, 192, PreviewZoom::Two, {0, 43}}, {4, 4, PreviewZoom::One, {0, 0}}};
    for (const Case& c : cases) {
        const POINT corner = PannedCorner(c.width, c.height, kFrameWidth, kFrameHeight, area, c.zoom, {});
        EXPECT_EQ(corner.x, c.corner.x) << c.width << " x " << c.height;
        EXPECT_EQ(corner.y, c.corner.y) << c.width << " x " << c.height;
    }
}

TEST(PreviewView, TheCounterCountsFromOne) {
    EXPECT_EQ(FrameCounterText(2, 8), "3 / 8");
    EXPECT_EQ(FrameCounterText(0, 1), "1 / 1");
}

}  // namespace
