// The image loader: bitmap files and resources become bitmaps whose pixels
// are the picture's, top row first; anything else gives no bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/win/ResourceModule.h"
#include "support/BitmapBuilder.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"

namespace {

using platform::gdi::Pixel;
using platform::gdi::Surface;

// Distinct colours per stored row and column, as the file stores them (blue, green, red).
Bitmap24Fixture Picture(int width, int height) {
    Bitmap24Fixture fixture;
    fixture.width = width;
    // A negative height asks for a file stored top-down, as in Picture(5, -3).
    fixture.height = height;
    // Blue holds the column and green the stored row, so a swapped or shifted pixel is told from
    // its neighbours. Red must stay within a byte: the 4 × 4 picture reaches 200 + 3 + 30 = 233.
    fixture.pixel = [](int x, int row) {
        return std::array<std::uint8_t, 3>{std::uint8_t(x), std::uint8_t(row), std::uint8_t(200 + x + 10 * row)};
    };
    return fixture;
}

// What the picture's pixel (x, stored row) looks like on a surface.
Pixel Expected(int x, int row) {
    // MakePixel takes red first, the reverse of the file's order: column 2 of stored row 1 is
    // (212, 1, 2).
    return platform::gdi::MakePixel(std::uint8_t(200 + x + 10 * row), std::uint8_t(row), std::uint8_t(x));
}

// Returns a copy, so the pixels remain usable after the bitmap is deleted. A handle without a
// bitmap gives an empty surface, which then fails the size check instead of being dereferenced.
Surface PixelsOf(HANDLE image) {
    const Surface* surface = platform::gdi::FindBitmap(static_cast<HBITMAP>(image));
    return surface ? *surface : Surface();
}

// Compares every pixel; names the first wrong one.
void ExpectTopRowFirst(const Surface& surface, int width, int rows, bool storedTopDown) {
    // Sizes come first so that the loop never asks for a pixel outside the surface. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(surface.Width(), width);
    ASSERT_EQ(surface.Height(), rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            // In a bottom-up file of two rows, the top row y = 0 is stored row 1.
            const int stored = storedTopDown ? y : rows - 1 - y;
            ASSERT_EQ(surface.PixelAt(x, y), Expected(x, stored)) << "at " << x << ", " << y;
        }
}

class LoadImageFromFile : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir / name;
        WriteFileBytes(path, bytes);
        return path;
    }
    HANDLE Load(const std::string& path) {
        // With LR_LOADFROMFILE the name is a path and no module is needed; the zero sizes keep the
        // picture's own.
        return LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    }

    // The test framework builds a new fixture for each test, so files of one test are not seen by
    // another.
    TempDir dir;
};

TEST_F(LoadImageFromFile, BottomUpAndTopDownFilesGiveTheirPictureTopRowFirst) {
    const HANDLE bottomUp = Load(Write("up.bmp", BuildBitmap24(Picture(3, 2))));
    ExpectTopRowFirst(PixelsOf(bottomUp), 3, 2, false);
    const HANDLE topDown = Load(Write("down.bmp", BuildBitmap24(Picture(5, -3))));
    ExpectTopRowFirst(PixelsOf(topDown), 5, 3, true);
    EXPECT_TRUE(DeleteObject(bottomUp));
    EXPECT_TRUE(DeleteObject(topDown));
    // Deletion must also end the lookup, so a stale handle finds no surface.
    EXPECT_EQ(platform::gdi::FindBitmap(static_cast<HBITMAP>(bottomUp)), nullptr);
}

TEST_F(LoadImageFromFile, DecodesOtherDepthsThroughTheBitmapReader) {
    const std::string path = std::string(VELMORA_TEST_INPUTS) + "/bmpsuite/g/pal8.bmp";
    const HANDLE image = Load(path);
    // Stops here on failure, before the sizes of an empty surface add misleading messages.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelsOf(image).Width(), 127);
    EXPECT_EQ(PixelsOf(image).Height(), 64);
    DeleteObject(image);
}

TEST_F(LoadImageFromFile, DecodesAPngTopRowFirst) {
    // The picture of Picture(3, 2) as a PNG stores it: top row (stored row 1) first.
    PngRecipe recipe;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Turning the row number round lets the PNG be checked against the same Expected
            // values as the bottom-up bitmap. Samples go in as red, green, blue.
            const int stored = 1 - y;
            recipe.samples.insert(recipe.samples.end(),
                                  {std::uint16_t(200 + x + 10 * stored), std::uint16_t(stored), std::uint16_t(x)});
        }
    const HANDLE image = Load(Write("picture.png", BuildPng(recipe)));
    ASSERT_NE(image, nullptr);
    ExpectTopRowFirst(PixelsOf(image), 3, 2, false);
    DeleteObject(image);
    std::vector<std::uint8_t> cut = BuildPng(recipe);
    // The closing chunk of a PNG takes 12 bytes, so cutting 16 also damages the chunk before it.
    cut.resize(cut.size() - 16);
    EXPECT_EQ(Load(Write("cut.png", cut)), nullptr);
}

TEST_F(LoadImageFromFile, ScalesToAGivenSize) {
    const std::string path = Write("up.bmp", BuildBitmap24(Picture(2, 2)));
    // Only the width doubles: target column x shows source column x / 2, so columns 0 and 1 are
    // alike, with no blending. The file is bottom-up, so the top row is stored row 1.
    const HANDLE image = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 4, 2, LR_LOADFROMFILE);
    const Surface surface = PixelsOf(image);
    ASSERT_EQ(surface.Width(), 4);
    ASSERT_EQ(surface.Height(), 2);
    EXPECT_EQ(surface.PixelAt(0, 0), Expected(0, 1));
    EXPECT_EQ(surface.PixelAt(1, 0), Expected(0, 1));
    EXPECT_EQ(surface.PixelAt(3, 1), Expected(1, 0));
    DeleteObject(image);
}

TEST_F(LoadImageFromFile, GivesNoBitmapForWhatIsNotOne) {
    Bitmap24Fixture cut = Picture(4, 4);
    // Sixteen pixels of 3 bytes need 48 bytes besides the headers, more than 60 bytes can hold.
    cut.truncateTo = 60;
    // A valid file, so the last case can fail only because of the type it asks for.
    const std::string good = Write("good.bmp", BuildBitmap24(Picture(2, 2)));
    struct Case {
        const char* what;
        std::string path;
        UINT type;
    };
    // The files are written while this table is built, before the loop loads any of them.
    const Case cases[] = {
        {"a missing file", dir / "missing.bmp", IMAGE_BITMAP},
        {"a text file", Write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'}), IMAGE_BITMAP},
        {"an empty file", Write("empty.bmp", {}), IMAGE_BITMAP},
        {"a cut bitmap", Write("cut.bmp", BuildBitmap24(cut)), IMAGE_BITMAP},
        {"a folder", dir.Path().string(), IMAGE_BITMAP},
        {"an icon asked of a bitmap", good, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadImage(nullptr, c.path.c_str(), c.type, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
    EXPECT_EQ(LoadImage(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

class LoadImageFromResources : public ::testing::Test {
protected:
    void SetUp() override { platform::win::UseResources(module); }
    // The registered module describes data owned by this fixture, so an empty one replaces it
    // before the fixture goes.
    void TearDown() override { platform::win::UseResources(platform::win::ResourceModule{}); }

    // The order of these members matters: they are initialised from top to bottom, and each later
    // one is built from those above it.
    std::vector<std::uint8_t> file = BuildBitmap24(Picture(3, 2));
    // Forty bytes end inside the headers, which take 14 + 40 bytes in the common layout.
    std::vector<std::uint8_t> damaged = std::vector<std::uint8_t>(file.begin(), file.begin() + 40);
    platform::win::BitmapResource bitmaps[2] = {{7, file}, {8, damaged}};
    platform::win::ResourceModule module{{}, {}, {}, bitmaps};
};

TEST_F(LoadImageFromResources, LoadsANumberedBitmapOfTheProgram) {
    const HANDLE image = LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(7), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    ExpectTopRowFirst(PixelsOf(image), 3, 2, false);
    DeleteObject(image);
    // Only the low 16 bits name the resource.
    const HANDLE same = LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(0x10007), IMAGE_BITMAP, 0, 0, 0);
    // 0x10007 has 7 in its low 16 bits and so finds the same bitmap.
    EXPECT_NE(same, nullptr);
    DeleteObject(same);
}

TEST_F(LoadImageFromResources, GivesNoBitmapForAMissingOrDamagedOne) {
    const HINSTANCE program = GetModuleHandle(nullptr);
    EXPECT_EQ(LoadImage(program, MAKEINTRESOURCE(9), IMAGE_BITMAP, 0, 0, 0), nullptr);
    // Number 8 exists but its bytes are cut short, unlike number 9 above, which is not in the
    // module at all.
    EXPECT_EQ(LoadImage(program, MAKEINTRESOURCE(8), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImage(program, "NAMED", IMAGE_BITMAP, 0, 0, 0), nullptr);
    // Number 7 loads when the program's handle is given; without a module the same number finds
    // nothing.
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(7), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(GetModuleHandle("other.dll"), nullptr);
}

}  // namespace
