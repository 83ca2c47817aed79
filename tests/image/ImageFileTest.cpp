// The decoder seam: a file's content, not its name, picks the reader, and
// both readers give the same frame for the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "image/PngFile.h"
#include "support/BitmapBuilder.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"

namespace {

// The same 3 x 2 picture as a PNG (top row first) and as an upright 24-bit
// bitmap (bottom row first, blue, green, red).
PngRecipe PngPicture() {
    PngRecipe recipe;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            recipe.samples.insert(recipe.samples.end(), {std::uint16_t(200 + x), std::uint16_t(10 * y), 77});
    return recipe;
}

// The callback gets the stored row, so row 0 is the picture's bottom row, y = 1. Pixel (2, 1) is
// 77, 10, 202 here and 202, 10, 77 in the PNG. Both builders must keep the same formula, or the
// frames cannot match.
Bitmap24Fixture BitmapPicture() {
    Bitmap24Fixture fixture;
    fixture.width = 3;
    fixture.height = 2;
    fixture.pixel = [](int x, int row) {
        const int y = 1 - row;  // stored bottom row first
        return std::array<std::uint8_t, 3>{77, std::uint8_t(10 * y), std::uint8_t(200 + x)};
    };
    return fixture;
}

TEST(ImageFile, APngAndABitmapOfOnePictureGiveOneFrame) {
    TempDir dir;
    // Names that lie: the content decides.
    WriteFileBytes(dir / "picture.bmp", BuildPng(PngPicture()));
    WriteFileBytes(dir / "picture.png", BuildBitmap24(BitmapPicture()));
    decoding::Problem problem;
    const auto png = image::ReadImageFile(dir / "picture.bmp", problem);
    ASSERT_TRUE(png) << problem.reason;
    const auto bitmap = image::ReadImageFile(dir / "picture.png", problem);
    ASSERT_TRUE(bitmap) << problem.reason;
    EXPECT_EQ(png->width, 3);
    EXPECT_EQ(png->height, 2);
    EXPECT_EQ(bitmap->height, 2);
    EXPECT_EQ(png->frame, bitmap->frame);
}

TEST(ImageFile, RefusalsNameTheFileAndTheReason) {
    TempDir dir;
    std::vector<std::uint8_t> cut = BuildPng(PngPicture());
    cut.resize(cut.size() - 20);
    WriteFileBytes(dir / "cut.png", cut);
    WriteFileBytes(dir / "notes.txt", {'h', 'i'});
    WriteFileBytes(dir / "text.png", {'h', 'i'});
    std::filesystem::create_directory(dir / "folder.png");
    const struct {
        std::string name;
        decoding::Refusal kind;
        std::string reasonStart;
    } cases[] = {
        {"cut.png", decoding::Refusal::CutShort, "cut short"},
        {"notes.txt", decoding::Refusal::NotABitmap, image::kNeitherKind},
        // Named as a PNG, but said to be what it is: neither kind of picture.
        {"text.png", decoding::Refusal::NotABitmap, image::kNeitherKind},
        {"folder.png", decoding::Refusal::CannotOpen, "cannot open \"" + (dir / "folder.png") + "\""},
        {"missing.png", decoding::Refusal::CannotOpen, "cannot open \"" + (dir / "missing.png") + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        decoding::Problem problem;
        EXPECT_FALSE(image::ReadImageFile(dir / c.name, problem));
        EXPECT_EQ(problem.kind, c.kind) << problem.reason;
        EXPECT_EQ(problem.reason.rfind(c.reasonStart, 0), 0u) << problem.reason;
    }
}

TEST(ImageFile, APngsSizeIsReadFromItsHeader) {
    TempDir dir;
    WriteFileBytes(dir / "a.png", BuildPng(PngPicture()));
    WriteFileBytes(dir / "b.bmp", BuildBitmap24(BitmapPicture()));
    // Takes no Problem: a file that is not a PNG and a file that does not exist both give just an
    // empty result.
    const auto size = image::ReadPngSize(dir / "a.png");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 3);
    EXPECT_EQ(size->height, 2);
    EXPECT_FALSE(image::ReadPngSize(dir / "b.bmp"));
    EXPECT_FALSE(image::ReadPngSize(dir / "missing.png"));
}

// A picture that does not compress, its pixels in one chunk larger than the
// 16 MiB of ancillary chunks the reader keeps: read from memory and from a file.
TEST(ImageFile, APngLargerThanTheChunkCacheIsTaken) {
    PngRecipe recipe;
    recipe.width = 2400;
    recipe.height = 2400;
    std::uint32_t noise = 1;
    recipe.samples.resize(std::size_t(recipe.width) * recipe.height * 3);
    for (std::uint16_t& sample : recipe.samples) sample = std::uint16_t((noise = noise * 1664525u + 1013904223u) >> 24);
    const std::vector<std::uint8_t> file = WithOneImageDataChunk(BuildPng(recipe));
    ASSERT_GT(file.size(), std::size_t{16} << 20);
    TempDir dir;
    WriteFileBytes(dir / "large.png", file);
    decoding::Problem problem;
    const auto fromFile = image::ReadImageFile(dir / "large.png", problem);
    ASSERT_TRUE(fromFile) << problem.reason;
    const auto fromMemory = image::DecodePng(file, problem);
    ASSERT_TRUE(fromMemory) << problem.reason;
    EXPECT_EQ(fromFile->frame, fromMemory->frame);
    // The top row's first pixel comes last in the upright frame.
    const std::size_t topRow = bmp::FrameRowBytes(2400) * 2399;
    EXPECT_EQ(fromFile->frame[topRow], recipe.samples[0]);
    EXPECT_EQ(fromFile->frame[topRow + 2], recipe.samples[2]);
}

}  // namespace
