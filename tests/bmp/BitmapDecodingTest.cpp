/*
 * Tests the decoder in memory, from file bytes to finished frame. A BitmapRecipe is built into a
 * file, Parse reads its layout, and DecodeFrame turns the pixel block into rows of red, green and
 * blue bytes. Decode and DecodeRefusal take that path for pictures that should succeed and fail.
 * Expected pictures are mostly written as palette indices, which FrameOf turns into a frame of the
 * same form; since such frames are compared whole, the fill bytes count too. The last two tests
 * call DecodeFrame directly with a block or layout that does not fit.
 */
#include "TestPrinting.h"
#include "support/BitmapRecipe.h"

#include <gtest/gtest.h>

#include <string>

using namespace bmp;
using namespace bmp::test;
using decoding::Problem;
using decoding::Refusal;

namespace {

// Decodes a file that BuildBitmap made; fails the test if it is refused.
std::vector<std::uint8_t> Decode(const BitmapRecipe& recipe) {
    const std::vector<std::uint8_t> file = BuildBitmap(recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    EXPECT_TRUE(layout) << problem.reason;
    // EXPECT lets the function go on, and ASSERT cannot be used in one that returns a value, so
    // the empty optional is caught here. The empty result then fails the caller's comparison as
    // well.
    if (!layout) return {};
    // Exactly the bytes the layout names. The span only points into file, which therefore has to
    // outlive the decoding.
    const auto block = std::span(file).subspan(layout->pixelOffset, std::size_t(layout->blockSize));
    std::optional<Frame> frame = DecodeFrame(*layout, block, problem);
    EXPECT_TRUE(frame) << problem.reason;
    if (!frame) return {};
    EXPECT_EQ(frame->width, layout->width);
    EXPECT_EQ(frame->height, layout->height);
    return std::move(frame->frame);
}

// The counterpart of Decode for broken pixel data: the headers must still parse, so that the
// refusal returned is DecodeFrame's and not the parser's.
Problem DecodeRefusal(const BitmapRecipe& recipe) {
    const std::vector<std::uint8_t> file = BuildBitmap(recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    EXPECT_TRUE(layout) << problem.reason;
    if (!layout) return problem;
    const auto block = std::span(file).subspan(layout->pixelOffset, std::size_t(layout->blockSize));
    EXPECT_FALSE(DecodeFrame(*layout, block, problem));
    return problem;
}

// A distinct colour for every index, none of them black.
Rgb Colour(int index) { return Rgb{std::uint8_t(index), std::uint8_t(255 - index), std::uint8_t((index ^ 0x5a) | 1)}; }

// Entry i has red equal to i, so up to 256 entries stay distinct. Entry 2, for example, is red 2,
// green 253, blue 89.
std::vector<Rgb> Palette(int entries) {
    std::vector<Rgb> palette;
    for (int i = 0; i < entries; ++i) palette.push_back(Colour(i));
    return palette;
}

// The frame a picture of palette indices gives; -1 stands for black.
std::vector<std::uint8_t> FrameOf(const std::vector<std::vector<int>>& rows, const std::vector<Rgb>& palette) {
    // The first row sets the width, so there must be at least one row and all must be equally
    // long.
    const std::int32_t width = std::int32_t(rows.front().size());
    // Starts as zeros, so black pixels and the fill bytes at the row ends need no writing.
    std::vector<std::uint8_t> frame(FrameRowBytes(width) * rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            if (rows[y][x] < 0) continue;
            const Rgb colour = palette[std::size_t(rows[y][x])];
            std::uint8_t* pixel = &frame[y * FrameRowBytes(width) + 3 * x];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
        }
    }
    return frame;
}

TEST(DecodeFrame, IndexedPixelsOfEveryDepthComeThroughThePalette) {
    for (std::uint16_t bitCount : {1, 2, 4, 8}) {
        // The remainders below keep every index inside the palette at the small depths: with 1 bit
        // there are 2 entries, and 3 % 2 gives index 1.
        const int indices = 1 << bitCount;
        // Odd widths end rows inside a byte; both rows use different indices.
        const std::vector<std::vector<int>> picture = {
            {0, indices - 1, 1 % indices, 0, indices / 2, indices - 1, 3 % indices},
            {indices - 1, 0, 0, 2 % indices, 1, (indices / 2 + 1) % indices, 0},
        };
        BitmapRecipe recipe;
        recipe.width = 7;
        recipe.height = 2;
        recipe.bitCount = bitCount;
        recipe.palette = Palette(indices);
        // File rows are rounded up to 4 bytes: 7 pixels of 1 bit give 38 / 32 * 4 = 4 bytes, and 7
        // of 8 bits give 87 / 32 * 4 = 8.
        const std::size_t rowBytes = (7 * bitCount + 31) / 32 * 4;
        recipe.pixels.assign(rowBytes * 2, 0);
        for (std::size_t y = 0; y < 2; ++y)
            for (std::size_t x = 0; x < 7; ++x) {
                const std::size_t bit = x * bitCount;  // the leftmost pixel sits in the high bits
                // Pixel 5 at 2 bits starts at bit 10, which is byte 1 with a shift of 8 - 2 - 2 =
                // 4. The bits are or-ed in because several pixels share a byte, which the zero
                // fill above allows.
                recipe.pixels[y * rowBytes + bit / 8] |= std::uint8_t(picture[y][x] << (8 - bitCount - bit % 8));
            }
        EXPECT_EQ(Decode(recipe), FrameOf(picture, recipe.palette)) << bitCount << " bits";
    }
}

TEST(DecodeFrame, IndexBeyondThePaletteIsBlack) {
    BitmapRecipe recipe;
    recipe.width = 3;
    recipe.height = 1;
    recipe.bitCount = 8;
    recipe.palette = Palette(3);
    // States that the palette has 3 entries rather than the 256 that 8 bits could address.
    recipe.colorsUsed = 3;
    // Index 2 is the last entry, 3 the first one past the palette and 200 far beyond it; the final
    // 0 pads the row to 4 bytes.
    recipe.pixels = {2, 3, 200, 0};
    EXPECT_EQ(Decode(recipe), FrameOf({{2, -1, -1}}, recipe.palette));
}

TEST(DecodeFrame, TwentyFourBitsExchangeRedAndBlueAndClearTheFillBytes) {
    BitmapRecipe recipe;
    recipe.width = 1;
    recipe.height = -2;  // rows stay in the file's order: here the top row first
    // The file stores blue, green, red, so 1, 2, 3 has to come out as 3, 2, 1. The 0xee fill bytes
    // are not zero so that copying them through would show.
    recipe.pixels = {1, 2, 3, 0xee, 4, 5, 6, 0xee};
    const std::vector<std::uint8_t> expected = {3, 2, 1, 0, 6, 5, 4, 0};
    EXPECT_EQ(Decode(recipe), expected);
}

// One pixel, the masks that split it into red, green and blue in that order, and the 8-bit colour
// it should become.
struct ChannelCase {
    const char* name;
    std::uint16_t bitCount;
    std::vector<std::uint32_t> masks;  // none: the defaults of BI_RGB
    std::uint32_t pixel;
    Rgb expected;
};

void PrintTo(const ChannelCase& channel, std::ostream* out) { *out << channel.name; }

class Channels : public testing::TestWithParam<ChannelCase> {};

TEST_P(Channels, WidenToEightBitsByRepeatingTheirBits) {
    const ChannelCase& channel = GetParam();
    BitmapRecipe recipe;
    recipe.width = 1;
    recipe.height = 1;
    recipe.bitCount = channel.bitCount;
    recipe.compression = channel.masks.empty() ? kRgb : kBitFields;
    recipe.masks = channel.masks;
    // The pixel is stored low byte first. At 16 bits the pixel is the first two bytes and the
    // other two pad the row to 4.
    recipe.pixels = {std::uint8_t(channel.pixel), std::uint8_t(channel.pixel >> 8), std::uint8_t(channel.pixel >> 16),
                     std::uint8_t(channel.pixel >> 24)};
    const std::vector<std::uint8_t> frame = Decode(recipe);
    // Must stop the test on failure, since the lines below index the frame.
    ASSERT_EQ(frame.size(), 4u);
    // Converted to int so that a failure prints numbers, not characters.
    EXPECT_EQ(int(frame[0]), int(channel.expected.red));
    EXPECT_EQ(int(frame[1]), int(channel.expected.green));
    EXPECT_EQ(int(frame[2]), int(channel.expected.blue));
    EXPECT_EQ(int(frame[3]), 0);
}

// Narrow channels repeat their bits until 8 are filled. In ThreeBits red is 0x28 >> 3 = 5, binary
// 101, repeated as 10110110 = 182; green is 001, giving 00100100 = 36. In Green565 green is
// 100000, giving 10000010 = 130. In TenBits blue is 0x7f, and dropping its two low bits leaves 31.
INSTANTIATE_TEST_SUITE_P(
    DecodeFrame, Channels,
    testing::Values(
        // 5 bits abcde become abcdeabc: 16 gives 132, 31 gives 255.
        ChannelCase{"Default555", 16, {}, 0x4000 | 0x03e0 | 0x0001, {132, 255, 8}},
        ChannelCase{"Default555IgnoresTopBit", 16, {}, 0x8000, {0, 0, 0}},
        ChannelCase{"Green565", 16, {0xf800, 0x07e0, 0x001f}, 0x0400 | 0xf800, {255, 130, 0}},
        ChannelCase{"ThreeBits", 16, {0x0038, 0x0007, 0xffc0}, 0x0028 | 0x0001, {182, 36, 0}},
        ChannelCase{"OneBit", 16, {0x8000, 0x4000, 0x0001}, 0x8000, {255, 0, 0}},
        ChannelCase{"ZeroMaskReadsZero", 16, {0xff00, 0x00ff, 0}, 0x12ff, {0x12, 0xff, 0}},
        ChannelCase{"Default32IgnoresTopByte", 32, {}, 0xaabbccdd, {0xbb, 0xcc, 0xdd}},
        // Wider than 8 bits: the top 8 bits.
        ChannelCase{
            "TenBits", 32, {0x3ff00000, 0x000ffc00, 0x000003ff}, 0x20000000 | 0x000ffc00 | 0x0000007f, {128, 255, 31}},
        ChannelCase{"BlueInTheTopByte", 32, {0x000000ff, 0x0000ff00, 0xff000000}, 0x12345678, {0x78, 0x56, 0x12}}),
    CaseName());

// RLE streams and the pictures they paint, rows in the file's order (bottom
// row first); -1 is a pixel the stream leaves undefined.
struct RleCase {
    const char* name;
    std::uint32_t compression;
    std::vector<std::uint8_t> stream;
    std::vector<std::vector<int>> picture;
};

void PrintTo(const RleCase& rle, std::ostream* out) { *out << rle.name; }

// The depth and a full palette follow from the compression, so every index a stream can hold has a
// colour. As none of the colours is black, black in the result can only be a pixel the stream did
// not paint.
BitmapRecipe RleRecipe(std::uint32_t compression, std::int32_t width, std::int32_t height,
                       std::vector<std::uint8_t> stream) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.compression = compression;
    recipe.bitCount = compression == kRle8 ? 8 : 4;
    recipe.palette = Palette(compression == kRle8 ? 256 : 16);
    recipe.pixels = std::move(stream);
    return recipe;
}

class RleStreams : public testing::TestWithParam<RleCase> {};

TEST_P(RleStreams, PaintTheirPicture) {
    const RleCase& rle = GetParam();
    // The size is taken from the expected picture, whose rows must be equally long.
    const BitmapRecipe recipe = RleRecipe(rle.compression, std::int32_t(rle.picture.front().size()),
                                          std::int32_t(rle.picture.size()), rle.stream);
    EXPECT_EQ(Decode(recipe), FrameOf(rle.picture, recipe.palette));
}

// A pair is a count and a value; a count of 0 starts a command: 0 ends the row, 1 the bitmap, 2 is
// a delta, and 3 or more an absolute run. In Rle8DeltaSkipsPixelsAndRows one pixel leaves the
// position at column 1, the delta 2, 1 moves to column 3 of the next row, and 5 is painted there.
// In Rle8RunEndsAtTheRowEnd three pixels leave one column, so the run of two 5s paints one. Bytes
// after the end of the bitmap are ignored.
INSTANTIATE_TEST_SUITE_P(
    DecodeFrame, RleStreams,
    testing::Values(
        RleCase{"Rle8Runs", kRle8, {3, 7, 1, 9, 0, 0, 4, 200, 0, 1}, {{7, 7, 7, 9}, {200, 200, 200, 200}}},
        RleCase{"Rle8ShortRowsStayBlack", kRle8, {1, 5, 0, 0, 2, 6, 0, 1}, {{5, -1, -1}, {6, 6, -1}}},
        // Absolute runs are padded to 2 bytes: 3 indices take 4 bytes.
        RleCase{"Rle8AbsoluteRunWithPadding", kRle8, {0, 3, 10, 11, 12, 0xff, 1, 13, 0, 1}, {{10, 11, 12, 13}}},
        RleCase{
            "Rle8DeltaSkipsPixelsAndRows", kRle8, {1, 4, 0, 2, 2, 1, 1, 5, 0, 1}, {{4, -1, -1, -1}, {-1, -1, -1, 5}}},
        RleCase{"Rle8EndOfBitmapLeavesTheRestBlack", kRle8, {2, 8, 0, 1, 2, 9}, {{8, 8}, {-1, -1}}},
        RleCase{"Rle8WithoutEndOfBitmap", kRle8, {2, 8, 0, 0, 2, 9}, {{8, 8}, {9, 9}}},
        RleCase{"Rle8FinalAbsoluteRunWithoutItsPadding", kRle8, {0, 3, 1, 2, 3}, {{1, 2, 3}}},
        RleCase{
            "Rle4RunsAlternateNibbles", kRle4, {5, 0x12, 0, 0, 2, 0x33, 0, 1}, {{1, 2, 1, 2, 1}, {3, 3, -1, -1, -1}}},
        // 5 nibbles take 3 bytes, padded to 4.
        RleCase{"Rle4AbsoluteRunWithPadding", kRle4, {0, 5, 0x45, 0x67, 0x80, 0xff, 0, 1}, {{4, 5, 6, 7, 8}}},
        RleCase{"Rle4AbsoluteRunOfThree", kRle4, {0, 3, 0xab, 0xc0, 2, 0xdd, 0, 1}, {{10, 11, 12, 13, 13}}},
        // A run that passes the end of its row ends there, on every row.
        RleCase{"Rle8RunEndsAtTheRowEnd", kRle8, {3, 1, 2, 5, 0, 0, 4, 2, 0, 1}, {{1, 1, 1, 5}, {2, 2, 2, 2}}},
        RleCase{"Rle8RunEndsAtTheTopRowsEnd", kRle8, {6, 7, 0, 1}, {{7, 7, 7, 7}}},
        RleCase{"Rle4RunEndsAtTheRowEnd", kRle4, {4, 0x12, 0, 0, 5, 0x34, 0, 1}, {{1, 2, 1}, {3, 4, 3}}},
        // A row's padding encoded as a run of its own after the last pixel.
        RleCase{
            "Rle8PaddingRunPaintsNothing", kRle8, {3, 4, 1, 0, 0, 0, 3, 6, 1, 0, 0, 0, 0, 1}, {{4, 4, 4}, {6, 6, 6}}}),
    CaseName());

// A faulty stream with the picture size it is read against, and the full message expected,
// including the column or byte it names.
struct BrokenRleCase {
    const char* name;
    std::int32_t width, height;
    std::uint32_t compression;
    std::vector<std::uint8_t> stream;
    std::string reason;
};

void PrintTo(const BrokenRleCase& rle, std::ostream* out) { *out << rle.name; }

class BrokenRleStreams : public testing::TestWithParam<BrokenRleCase> {};

TEST_P(BrokenRleStreams, AreRefusedAsDamaged) {
    const BrokenRleCase& rle = GetParam();
    const Problem problem = DecodeRefusal(RleRecipe(rle.compression, rle.width, rle.height, rle.stream));
    EXPECT_EQ(problem.kind, Refusal::Damaged);
    EXPECT_EQ(problem.reason, rle.reason);
}

// Encoded runs are cut at the row end, but absolute runs and deltas that pass it are refused: two
// pixels and a delta of 3 reach column 5 of 4. One row end after the top row is accepted, since
// many streams have it; LineEndsAboveThePicture needs the second one to fail, and
// PaintsAboveThePicture fails by painting there. The byte in a "breaks off" message is where the
// command starts: in BreaksOffInAnAbsoluteRun the command at byte 2 promises 4 indices and only 2
// follow.
INSTANTIATE_TEST_SUITE_P(
    DecodeFrame, BrokenRleStreams,
    testing::Values(
        BrokenRleCase{"AbsoluteRunPastTheRowEnd",
                      4,
                      1,
                      kRle4,
                      {0, 5, 0x12, 0x34, 0x50, 0},
                      "damaged: an RLE run of 5 pixels at column 0 passes the end of the 4-pixel row"},
        BrokenRleCase{"DeltaPastTheRowEnd",
                      4,
                      2,
                      kRle8,
                      {2, 1, 0, 2, 3, 0},
                      "damaged: an RLE delta moves to column 5 of the 4-pixel row"},
        BrokenRleCase{"DeltaAboveThePicture",
                      4,
                      2,
                      kRle8,
                      {0, 2, 0, 3},
                      "damaged: the RLE stream moves above the picture's top row"},
        BrokenRleCase{"LineEndsAboveThePicture",
                      4,
                      1,
                      kRle8,
                      {0, 0, 0, 0},
                      "damaged: the RLE stream moves above the picture's top row"},
        BrokenRleCase{"PaintsAboveThePicture",
                      4,
                      1,
                      kRle8,
                      {0, 0, 1, 7},
                      "damaged: the RLE stream paints above the picture's top row"},
        BrokenRleCase{"BreaksOffInAnAbsoluteRun",
                      4,
                      1,
                      kRle8,
                      {1, 1, 0, 4, 9, 9},
                      "damaged: the RLE stream breaks off inside a command at byte 2"},
        BrokenRleCase{"BreaksOffInADelta",
                      4,
                      2,
                      kRle8,
                      {0, 2, 1},
                      "damaged: the RLE stream breaks off inside a command at byte 0"},
        BrokenRleCase{
            "StrayLastByte", 4, 1, kRle8, {2, 1, 0}, "damaged: the RLE stream breaks off inside a command at byte 2"}),
    CaseName());

// Parse accepts the complete file, then DecodeFrame is handed one byte less than the layout asks
// for, so its own length check has to notice.
TEST(DecodeFrame, BlockShorterThanTheLayoutSaysIsCutShort) {
    BitmapRecipe recipe;
    recipe.pixels.assign(16, 0);
    const std::vector<std::uint8_t> file = BuildBitmap(recipe);
    Problem problem{};
    const std::optional<Layout> layout = Parse(file, problem);
    ASSERT_TRUE(layout) << problem.reason;
    EXPECT_FALSE(DecodeFrame(*layout, std::span(file).subspan(layout->pixelOffset, 15), problem));
    EXPECT_EQ(problem.kind, Refusal::CutShort);
    EXPECT_EQ(problem.reason, "cut short: the pixel block holds 15 bytes, 16 are needed");
}

// Fills a Layout by hand, so that its numbers have not been checked against one another by Parse.
// DecodeFrame has to compare them itself: first the row length with the width, where 4 pixels of 4
// bytes need 16, then all the rows with the block, where 4 rows of 16 need 64. The block does
// match blockSize, so comparing only those two would not reveal the second mismatch.
TEST(DecodeFrame, LayoutNotFromTheParserCannotReachOutsideTheBlock) {
    Layout layout;
    layout.width = 4;
    layout.height = 4;
    layout.bitCount = 32;
    layout.sourceRowBytes = 4;  // too short for 4 pixels of 4 bytes
    layout.blockSize = 16;
    layout.redMask = 0xff;
    const std::vector<std::uint8_t> block(16);
    Problem problem{};
    EXPECT_FALSE(DecodeFrame(layout, block, problem));
    EXPECT_EQ(problem.kind, Refusal::Damaged);
    EXPECT_EQ(problem.reason, "damaged: rows of 4 bytes cannot hold 4 pixels of 32 bits");

    layout.sourceRowBytes = 16;  // right rows, but the block holds one of the four
    EXPECT_FALSE(DecodeFrame(layout, block, problem));
    EXPECT_EQ(problem.kind, Refusal::CutShort);
    EXPECT_EQ(problem.reason, "cut short: the pixel block holds 16 bytes, its rows need 64");
}

}  // namespace
