// The bitmap picture helper: loading, the four drawing operations, and the
// direct reads of a file's headers and pixel block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/BitmapPicture.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/kernel32.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"
#include "support/BitmapBuilder.h"
#include "support/TempDir.h"

namespace {

// Colour has a blue of 99 and black is not blue, so a window pixel of this colour is one that no
// picture pixel reached, or one that was left out as transparent.
constexpr COLORREF kBackground = RGB(0, 0, 255);

// The picture's pixel at (x, y), top row first: never black, except where
// `black` is true.
COLORREF Colour(int x, int y) { return RGB(BYTE(10 + x), BYTE(20 + y), 99); }

// A negative height makes a top-down file. The callback is given rows in stored order, so y is
// turned round for bottom-up files only: row 0 is y = 2 for height 3, but y = 0 for height -9.
// Colour(x, y) thus counts from the picture's top in both.
Bitmap24Fixture Picture(int width, int height, bool (*black)(int x, int y) = nullptr) {
    Bitmap24Fixture fixture;
    fixture.width = width;
    fixture.height = height;
    const int rows = height < 0 ? -height : height;
    const bool topDown = height < 0;
    fixture.pixel = [rows, topDown, black](int x, int row) {
        const int y = topDown ? row : rows - 1 - row;
        if (black && black(x, y)) return std::array<std::uint8_t, 3>{0, 0, 0};
        const COLORREF c = Colour(x, y);
        return std::array<std::uint8_t, 3>{GetBValue(c), GetGValue(c), GetRValue(c)};
    };
    return fixture;
}

// A bare 120 × 90 window filled with kBackground takes the drawing. Tests write a bitmap into dir,
// load it, draw, and read the window's pixels back through At.
class BitmapPicture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::NewWindow fields(platform::win::WindowClass::Dialog);
        fields.rect = {0, 0, 120, 90};
        window = platform::win::CreateWindowRecord(std::move(fields));
        const HDC dc = GetDC(window);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) SetPixel(dc, x, y, kBackground);
        ReleaseDC(window, dc);
        // Filling the background is drawing too, so the flag is cleared afterwards and Drawn()
        // tells of the test's own calls alone.
        platform::win::FindWindow(window)->drawn = false;
    }
    void TearDown() override { DestroyWindow(window); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir / name;
        WriteFileBytes(path, bytes);
        return path;
    }
    COLORREF At(int x, int y) {
        const HDC dc = GetDC(window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return c;
    }
    // The size of the rectangle of the window that differs from the background.
    SIZE DrawnSize() {
        // Measured from the window's corner to the farthest pixel that differs, plus one. This
        // equals the picture's size only for a picture drawn at (0, 0), as the callers do.
        SIZE size{0, 0};
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                if (At(x, y) != kBackground) size = {std::max<LONG>(size.cx, x + 1), std::max<LONG>(size.cy, y + 1)};
        return size;
    }
    bool Drawn() const { return platform::win::FindWindow(window)->drawn; }

    TempDir dir;
    HWND window = nullptr;
};

TEST_F(BitmapPicture, DrawsNothingBeforeALoadOrAfterAFailedOne) {
    CBitmapPicture picture;
    EXPECT_FALSE(picture.IsLoaded());
    EXPECT_FALSE(picture.Draw(window, 0, 0, 10, 10));
    EXPECT_FALSE(picture.DrawTransparent(window, 0, 0, 0, 0));
    const HDC dc = GetDC(window);
    EXPECT_FALSE(picture.DrawToDC(dc, 0, 0, 10, 10));
    EXPECT_FALSE(picture.DrawTransparentToDC(dc, 0, 0, 10, 10));
    ReleaseDC(window, dc);
    EXPECT_FALSE(picture.LoadFromFile((dir / "missing.bmp").c_str(), IMAGE_BITMAP));
    EXPECT_FALSE(picture.Draw(window, 0, 0, 10, 10));
    EXPECT_FALSE(Drawn());
}

TEST_F(BitmapPicture, KeepsItsOwnCopyOfThePathAndTheLastGoodOne) {
    const std::string first = Write("first.bmp", BuildBitmap24(Picture(4, 3)));
    // A buffer the test can overwrite after the load: had the picture kept the pointer, Path()
    // would read a row of x. The final null is spared by the size less one.
    std::vector<char> caller(first.begin(), first.end());
    caller.push_back('\0');
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(caller.data(), IMAGE_BITMAP));
    std::memset(caller.data(), 'x', caller.size() - 1);  // the caller reuses its buffer
    EXPECT_EQ(picture.Path(), first);
    EXPECT_TRUE(picture.DrawTransparent(window, 0, 0, 0, 0));
    EXPECT_EQ(DrawnSize().cx, 4);

    EXPECT_FALSE(picture.LoadFromFile((dir / "missing.bmp").c_str(), IMAGE_BITMAP));
    EXPECT_FALSE(picture.IsLoaded());
    // A failed load drops the picture but keeps the last good path, so IsLoaded, not Path, tells
    // whether there is something to draw.
    EXPECT_EQ(picture.Path(), first);
}

TEST_F(BitmapPicture, AnOversizedDrawAboveAndLeftOfTheOriginStartsAtTheTopLeftCorner) {
    const std::string path = Write("p.bmp", BuildBitmap24(Picture(30, 20)));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    ASSERT_TRUE(picture.Draw(window, -5, -7, 4000, 4000));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            // Drawn at (-5, -7), the picture's pixel (5, 7) lands on (0, 0), and 30 × 20 pixels
            // cover 25 × 13 of the window. The asked size of 4000 neither stretches the picture
            // nor paints past it.
            const bool covered = x < 25 && y < 13;
            ASSERT_EQ(At(x, y), covered ? Colour(x + 5, y + 7) : kBackground) << "at " << x << ", " << y;
        }
}

TEST_F(BitmapPicture, DrawsIntoADeviceContextOfTheCaller) {
    const std::string path = Write("p.bmp", BuildBitmap24(Picture(6, 5)));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    const HDC dc = GetDC(window);
    // A size smaller than the picture crops it: 3 × 2 from (10, 20) covers columns 10 to 12 and
    // rows 20 and 21, and the pixels just beyond stay background.
    EXPECT_TRUE(picture.DrawToDC(dc, 10, 20, 3, 2));
    ReleaseDC(window, dc);
    EXPECT_EQ(At(10, 20), Colour(0, 0));
    EXPECT_EQ(At(12, 21), Colour(2, 1));
    EXPECT_EQ(At(13, 20), kBackground);
    EXPECT_EQ(At(10, 22), kBackground);
}

TEST_F(BitmapPicture, TransparentDrawWithAZeroTakesBothSidesFromTheFile) {
    const std::string path =
        Write("p.bmp", BuildBitmap24(Picture(64, 48, [](int x, int y) { return x == 5 && y == 6; })));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    // The width of 0 makes the call disregard the 50 as well: the picture is drawn 64 × 48, as its
    // file says.
    ASSERT_TRUE(picture.DrawTransparent(window, 0, 0, 0, 50));
    EXPECT_EQ(DrawnSize().cx, 64);
    EXPECT_EQ(DrawnSize().cy, 48);
    EXPECT_EQ(At(63, 47), Colour(63, 47));
    EXPECT_EQ(At(5, 6), kBackground);  // black is left out
    EXPECT_EQ(At(4, 6), Colour(4, 6));
}

TEST_F(BitmapPicture, TransparentDrawOfAGivenSizeDoesNotReadTheFile) {
    const std::string path = Write("p.bmp", BuildBitmap24(Picture(64, 48)));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    // With the file gone, the draw can succeed only from what was loaded and from the two sides
    // given.
    std::remove(path.c_str());
    const HDC dc = GetDC(window);
    ASSERT_TRUE(picture.DrawTransparentToDC(dc, 0, 0, 30, 20));
    ReleaseDC(window, dc);
    EXPECT_EQ(DrawnSize().cx, 30);
    EXPECT_EQ(DrawnSize().cy, 20);
    EXPECT_EQ(At(29, 19), Colour(29, 19));
}

TEST_F(BitmapPicture, ReadHeadersShowsTheLastFileReadInOneRecord) {
    const std::string wide = Write("wide.bmp", BuildBitmap24(Picture(7, 3)));
    const std::string tall = Write("tall.bmp", BuildBitmap24(Picture(2, -9)));
    CBitmapPicture picture;
    const BITMAPINFOHEADER* first = picture.ReadHeaders(wide.c_str());
    EXPECT_EQ(first->biWidth, 7);
    EXPECT_EQ(first->biHeight, 3);
    const BITMAPINFOHEADER* second = picture.ReadHeaders(tall.c_str());
    // The object holds one header record, so the second read overwrites what first points to. A
    // caller that needs both headers has to copy the first. The height keeps its sign.
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->biWidth, 2);
    EXPECT_EQ(first->biHeight, -9);
    EXPECT_EQ(first->biBitCount, 24);
    EXPECT_FALSE(picture.IsLoaded());
}

TEST_F(BitmapPicture, ReadHeadersOfAMissingOrShortFileLeavesAllZero) {
    const std::vector<std::uint8_t> whole = BuildBitmap24(Picture(7, 3));
    const std::string good = Write("good.bmp", whole);
    const std::string cases[] = {
        dir / "missing.bmp",
        Write("empty.bmp", {}),
        Write("in-file-header.bmp", {whole.begin(), whole.begin() + 10}),
        Write("in-info-header.bmp", {whole.begin(), whole.begin() + 53}),
    };
    for (const std::string& path : cases) {
        CBitmapPicture picture;
        // A good file is read first so that the record holds values which the bad file must then
        // clear. The cuts at 10 and 53 bytes fall in the 14-byte file header and one byte short of
        // the 54 that both headers take.
        picture.ReadHeaders(good.c_str());
        const BITMAPINFOHEADER* info = picture.ReadHeaders(path.c_str());
        const BITMAPINFOHEADER zero{};
        EXPECT_EQ(std::memcmp(info, &zero, sizeof zero), 0) << path;
    }
}

TEST_F(BitmapPicture, LoadPixelsGivesTheRawBlockOfTheLoadedFile) {
    Bitmap24Fixture fixture = Picture(2, 3);
    // Moves the pixel block from byte 54 to byte 60, so a reader that took the headers' end for
    // the block's start would fail.
    fixture.gapBeforePixels = 6;
    const std::vector<std::uint8_t> file = BuildBitmap24(fixture);
    const std::string path = Write("p.bmp", file);
    CBitmapPicture picture;
    EXPECT_EQ(picture.LoadPixels(), nullptr);  // no file loaded yet
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    BYTE* block = picture.LoadPixels();
    ASSERT_NE(block, nullptr);
    // width × height × 3 bytes as stored, row fill included.
    const std::vector<std::uint8_t> expected(file.begin() + 60, file.begin() + 60 + 2 * 3 * 3);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + expected.size()), expected);
    // The block belongs to the caller, who gives it back with GlobalFree.
    GlobalFree(block);
}

TEST_F(BitmapPicture, LoadPixelsCountsTheRowsOfATopDownFile) {
    const std::vector<std::uint8_t> file = BuildBitmap24(Picture(4, -2));
    const std::string path = Write("p.bmp", file);
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    BYTE* block = picture.LoadPixels();
    ASSERT_NE(block, nullptr);
    // Two rows of 4 pixels are 24 bytes. Rows of 12 bytes need no fill, so the block is the rest
    // of the file.
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 24), std::vector<std::uint8_t>(file.begin() + 54, file.end()));
    GlobalFree(block);
}

// A header whose size the file cannot back: a block that large must not be
// asked for, nor read past the file.
TEST_F(BitmapPicture, LoadPixelsIsNullWhenTheFileCannotSupplyTheBlock) {
    const std::string path = Write("p.bmp", BuildBitmap24(Picture(4, 4)));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(path.c_str(), IMAGE_BITMAP));
    struct Case {
        std::int32_t width, height;
        std::int64_t truncateTo;
    };
    // A 4 × 4 picture has 48 bytes of pixels, of which the first case leaves 40. The cases with -1
    // have a header that claims what the file does not hold, or nothing at all.
    const Case cases[] = {
        {4, 4, 54 + 40},               // the file was cut after the load
        {4, 4, 40},                    // and now ends inside its headers
        {0x7FFFFFFF, 0x7FFFFFFF, -1},  // 2^62 pixels
        {INT32_MIN, INT32_MIN, -1},    // negative sizes that overflow when multiplied
        {0x7FFFFFFF, -0x7FFFFFFF, -1},
        {0, 5, -1},  // nothing to read
    };
    // The picture stays loaded while the file under its path is replaced. LoadPixels reads the
    // file again, so it has to judge the sizes that stand there now.
    for (const Case& c : cases) {
        Bitmap24Fixture fixture = Picture(4, 4);
        fixture.truncateTo = c.truncateTo;
        std::vector<std::uint8_t> file = BuildBitmap24(fixture);
        // Width lies at byte 18 and height at byte 22, so a file needs 26 bytes to hold both.
        if (file.size() >= 26) {
            std::memcpy(file.data() + 18, &c.width, 4);
            std::memcpy(file.data() + 22, &c.height, 4);
        }
        WriteFileBytes(path, file);
        EXPECT_EQ(picture.LoadPixels(), nullptr) << c.width << " x " << c.height << ", " << file.size() << " bytes";
    }
}

class BitmapPictureResource : public BitmapPicture {
protected:
    void SetUp() override {
        BitmapPicture::SetUp();
        platform::win::UseResources(module);
    }
    void TearDown() override {
        // The module is a member and goes with the fixture, so the program is given an empty one
        // before that.
        platform::win::UseResources(platform::win::ResourceModule{});
        BitmapPicture::TearDown();
    }

    // Each of these three fields is built from the one before it, so their order must stay.
    std::vector<std::uint8_t> file = BuildBitmap24(Picture(9, 5, [](int x, int) { return x == 0; }));
    platform::win::BitmapResource bitmaps[1] = {{300, file}};
    platform::win::ResourceModule module{{}, {}, {}, bitmaps};
};

TEST_F(BitmapPictureResource, LoadsFromTheProgramAndDrawsAtItsOwnSize) {
    const std::string other = Write("other.bmp", BuildBitmap24(Picture(40, 40)));
    CBitmapPicture picture;
    ASSERT_TRUE(picture.LoadFromFile(other.c_str(), IMAGE_BITMAP));
    // Only the low 16 bits name the resource: the extra 0x10000 still finds bitmap 300.
    ASSERT_TRUE(picture.LoadFromResource(0x10000 | 300, IMAGE_BITMAP));
    // A load from the program leaves the path of the last file, though the picture now drawn is
    // the 9 × 5 resource and not the 40 × 40 file.
    EXPECT_EQ(picture.Path(), other);
    ASSERT_TRUE(picture.DrawTransparent(window, 0, 0, 0, 0));
    EXPECT_EQ(DrawnSize().cx, 9);
    EXPECT_EQ(DrawnSize().cy, 5);
    EXPECT_EQ(At(0, 0), kBackground);
    EXPECT_EQ(At(8, 4), Colour(8, 4));

    // An unknown id is a failed load like any other and drops the picture held before.
    EXPECT_FALSE(picture.LoadFromResource(301, IMAGE_BITMAP));
    EXPECT_FALSE(picture.DrawTransparent(window, 0, 0, 0, 0));
}

}  // namespace
