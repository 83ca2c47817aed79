// PNG files written from frames decode, with libspng itself, to the frame's
// pixels in either row order, fill bytes left out; pictures of few colours
// come back exactly from a palette at the fewest bits, black transparent
// when asked.
#include "image/PngWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "bmp/BitmapFile.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"

namespace {

TEST(PngWriter, FramesDecodeToTheirPixels) {
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {5, -7}, {64, 64}, {257, 3}};
    for (auto [width, height] : sizes) {
        // One frame of BuildStrip, without its header.
        std::vector<std::uint8_t> frame = BuildStrip(width, height, 1);
        frame.erase(frame.begin(), frame.begin() + 24);
        std::string error;
        const auto png = image::EncodeFramePng(width, height, frame, error);
        ASSERT_TRUE(png) << error;
        TempDir dir;
        WriteFileBytes(dir / "f.png", *png);
        const auto pixels = ReadPngPixels(dir / "f.png");
        ASSERT_TRUE(pixels) << width << " x " << height;
        const int rows = height < 0 ? -height : height;
        ASSERT_EQ(pixels->width, std::uint32_t(width));
        ASSERT_EQ(pixels->height, std::uint32_t(rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(pixels->At(x, y), DistinctPixel(0, x, y))
                    << width << " x " << height << " at " << x << ", " << y;
    }
}

TEST(PngWriter, AFrameShorterThanItsSizeIsRefused) {
    // 4 pixels fill a row of 12 bytes exactly, so 3 rows need 36; one byte less is the longest
    // frame that must be refused.
    const std::vector<std::uint8_t> frame(bmp::FrameRowBytes(4) * 3 - 1);
    std::string error;
    EXPECT_FALSE(image::EncodeFramePng(4, 3, frame, error));
    EXPECT_NE(error.find("needs 36 bytes, it holds 35"), std::string::npos) << error;
}

TEST(PngWriter, ASourceThatGivesNoRowStopsTheEncoding) {
    std::string error = "the source's reason";
    const std::vector<std::uint8_t> row(6);
    const auto png = image::EncodePng(
        2, 3,
        [&](std::uint32_t y) { return y < 2 ? std::span<const std::uint8_t>(row) : std::span<const std::uint8_t>(); },
        error);
    EXPECT_FALSE(png);
    EXPECT_EQ(error, "the source's reason");
}

// A picture of `colours` colours, each pixel i of colour i % colours; with
// the key, the last colour is the one marked transparent, so that it is not
// the first one met.
struct FewColours {
    std::uint32_t colours;
    bool withKey;
    std::uint8_t colourType;
    std::uint8_t bitDepth;
};

image::Colour ColourNumber(const FewColours& picture, std::uint32_t number, const image::Colour& key) {
    if (picture.withKey && number == picture.colours - 1) return key;
    return {std::uint8_t(number), std::uint8_t(number >> 8), 0x40};
}

TEST(PngWriter, PicturesOfFewColoursDecodeExactlyFromAPalette) {
    constexpr std::uint32_t kWidth = 23, kHeight = 13;  // 299 pixels: room for 257 colours
    const FewColours pictures[] = {
        {1, false, 3, 1},  {1, true, 3, 1},    {2, true, 3, 1},   {3, false, 3, 2},
        {4, true, 3, 2},   {5, true, 3, 4},    {16, false, 3, 4}, {17, true, 3, 8},
        {256, true, 3, 8}, {256, false, 3, 8}, {257, true, 2, 8}, {257, false, 2, 8},
    };
    const std::optional<image::Colour> keys[] = {std::nullopt, image::Colour{0, 0, 0}, image::Colour{255, 0, 255}};
    for (const FewColours& picture : pictures) {
        for (const std::optional<image::Colour>& key : keys) {
            const image::Colour keyColour = key.value_or(image::Colour{0, 0, 0});
            std::vector<std::uint8_t> rgb;
            for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
                const auto colour = ColourNumber(picture, i % picture.colours, keyColour);
                rgb.insert(rgb.end(), colour.begin(), colour.end());
            }
            const std::string name = std::to_string(picture.colours) + (picture.withKey ? " with the key" : "") +
                                     (key ? ", key " + std::to_string(keyColour[0]) + " transparent" : "");
            std::string error;
            const auto png = image::EncodePng(
                kWidth, kHeight,
                [&](std::uint32_t y) { return std::span<const std::uint8_t>(rgb).subspan(y * kWidth * 3, kWidth * 3); },
                error, key);
            ASSERT_TRUE(png) << name << ": " << error;
            TempDir dir;
            WriteFileBytes(dir / "p.png", *png);
            const auto pixels = ReadPngPixels(dir / "p.png", true);
            ASSERT_TRUE(pixels) << name;
            EXPECT_EQ(pixels->colourType, picture.colourType) << name;
            EXPECT_EQ(pixels->bitDepth, picture.bitDepth) << name;
            EXPECT_EQ(pixels->rgb, rgb) << name;
            for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) {
                const bool clear = key && picture.withKey && i % picture.colours == picture.colours - 1;
                ASSERT_EQ(pixels->alpha[i], clear ? 0 : 0xFF) << name << ", pixel " << i;
            }
        }
    }
}

// The encoder goes over the rows twice; a colour that was not there the
// first time cannot be numbered, and is refused rather than written wrong.
TEST(PngWriter, APictureThatChangesBetweenThePassesIsRefused) {
    std::vector<std::uint8_t> row(3 * 4, 0x20);
    int rowsGiven = 0;
    std::string error;
    const auto png = image::EncodePng(
        4, 2,
        [&](std::uint32_t) {
            if (++rowsGiven == 3) row[4] = 0x99;  // the first row of the second pass
            return std::span<const std::uint8_t>(row);
        },
        error);
    EXPECT_FALSE(png);
    EXPECT_NE(error.find("row 0 changed while it was encoded"), std::string::npos) << error;
}

// Rows of red, green, blue, alpha come back as they went in, in a file
// whose header says it holds alpha.
TEST(PngWriter, PixelsWithAlphaKeepTheirAlpha) {
    constexpr std::uint32_t kWidth = 3, kHeight = 2;
    auto alphaAt = [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 1 ? 0 : 0x80 + y); };
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const auto rgb = DistinctPixel(0, int(x), int(y));
            rows.insert(rows.end(), rgb.begin(), rgb.end());
            rows.push_back(alphaAt(x, y));
        }
    std::string error;
    const auto png = image::EncodePngWithAlpha(
        kWidth, kHeight,
        [&](std::uint32_t y) { return std::span<const std::uint8_t>(rows).subspan(y * kWidth * 4, kWidth * 4); },
        error);
    ASSERT_TRUE(png) << error;
    TempDir dir;
    WriteFileBytes(dir / "a.png", *png);
    const auto pixels = ReadPngPixels(dir / "a.png", true);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->colourType, 6) << "not truecolour with alpha";
    ASSERT_EQ(pixels->width, kWidth);
    ASSERT_EQ(pixels->height, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            ASSERT_EQ(pixels->At(x, y), DistinctPixel(0, int(x), int(y))) << "at " << x << ", " << y;
            ASSERT_EQ(pixels->alpha[y * kWidth + x], alphaAt(x, y)) << "at " << x << ", " << y;
        }
}

TEST(PngWriter, ARowWithoutItsAlphaIsRefused) {
    const std::vector<std::uint8_t> row(3 * 3);
    std::string error;
    EXPECT_FALSE(image::EncodePngWithAlpha(
        3, 1, [&](std::uint32_t) { return std::span<const std::uint8_t>(row); }, error));
    EXPECT_NE(error.find("holds 9 bytes, not 12"), std::string::npos) << error;
}

}  // namespace
