// The decoder seam: a file's content, not its name, picks the reader, and
// both readers give the same frame for the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "support/BitmapBuilder.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"

namespace {

// The same 3 x 2 picture as a PNG (top row first) and as an upright 24-bit
// bitmap (bottom row first, blue, green, red).
PngRecipe PngPicture() {
    PngRecipe recipe;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) recipe.samples.insert(recipe.samples.end(), {std::uint16_t(200 + x), std::uint16_t(10 * y), 77});
    return recipe;
}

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
    std::filesystem::create_directory(dir / "folder.png");
    const struct {
        std::string name;
        decoding::Refusal kind;
        std::string reasonStart;
    } cases[] = {
        {"cut.png", decoding::Refusal::CutShort, "cut short"},
        {"notes.txt", decoding::Refusal::NotABitmap, "not a bitmap file"},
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
    const auto size = image::ReadPngSize(dir / "a.png");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 3);
    EXPECT_EQ(size->height, 2);
    EXPECT_FALSE(image::ReadPngSize(dir / "b.bmp"));
    EXPECT_FALSE(image::ReadPngSize(dir / "missing.png"));
}

}  // namespace
