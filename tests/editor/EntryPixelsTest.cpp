// The editor's reader of an entry's pixels: a file read once while it stays
// as it was, read anew once it changed on disk, and kept within its bytes.
#include "editor/EntryPixels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "kinestrip/FrameHeader.h"
#include "support/BitmapBuilder.h"
#include "support/KinestripRecords.h"
#include "support/TempDir.h"

using kinestrip::FrameSource;

namespace {

// A 2 × 2 bitmap whose every pixel is blue, green, red = (b, 0, 0) as stored.
std::vector<std::uint8_t> BlueBitmap(std::uint8_t blue) {
    Bitmap24Fixture fixture;
    fixture.pixel = [blue](int, int) { return std::array<std::uint8_t, 3>{blue, 0, 0}; };
    return BuildBitmap24(fixture);
}

// Moves the file's time of change on by a second, as a later save would.
void Touch(const std::string& path) {
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const timespec times[2] = {info.st_atim, {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(EntryPixels, ReadsAFileOnceWhileItStaysAsItWas) {
    TempDir dir;
    const std::string path = dir / "a.bmp";
    WriteFileBytes(path, BlueBitmap(7));
    EntryPixels pixels;
    const auto first = pixels.PixelsOf(FrameSource{path, std::nullopt});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 2);
    EXPECT_EQ(first->height, 2);
    EXPECT_EQ(first->frame[2], 7);  // red, green, blue in a frame
    EXPECT_EQ(pixels.PixelsOf(FrameSource{path, std::nullopt}), first);
    EXPECT_EQ(pixels.FilesRead(), 1u);
}

TEST(EntryPixels, ReadsAFileAnewOnceItChanged) {
    TempDir dir;
    const std::string path = dir / "a.bmp";
    WriteFileBytes(path, BlueBitmap(7));
    EntryPixels pixels;
    ASSERT_TRUE(pixels.PixelsOf(FrameSource{path, std::nullopt}));

    // Written over in place, of the same size.
    WriteFileBytes(path, BlueBitmap(8));
    Touch(path);
    auto shown = pixels.PixelsOf(FrameSource{path, std::nullopt});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frame[2], 8);
    // Replaced by another file.
    const std::string other = dir / "b.bmp";
    WriteFileBytes(other, BlueBitmap(9));
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    shown = pixels.PixelsOf(FrameSource{path, std::nullopt});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frame[2], 9);
    EXPECT_EQ(pixels.FilesRead(), 3u);
    // Gone: nothing to show, and nothing read.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_FALSE(pixels.PixelsOf(FrameSource{path, std::nullopt}));
    EXPECT_EQ(pixels.FilesRead(), 3u);
}

TEST(EntryPixels, KeepsEachFrameOfAStripApart) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    WriteFileBytes(path, Join({HandMadeRecord(2, 2, 16, 16, 0x11), HandMadeRecord(2, 2, 16, 16, 0x22)}));
    EntryPixels pixels;
    const auto second = pixels.PixelsOf(FrameSource{path, 1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame, std::vector<std::uint8_t>(16, 0x22));
    const auto first = pixels.PixelsOf(FrameSource{path, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame, std::vector<std::uint8_t>(16, 0x11));
    EXPECT_EQ(pixels.PixelsOf(FrameSource{path, 1}), second);
    EXPECT_EQ(pixels.FilesRead(), 2u);
    EXPECT_FALSE(pixels.PixelsOf(FrameSource{path, 2}));
}

// Within its bytes: the entry shown longest ago goes first, and one larger
// than all of them is shown but not kept.
TEST(EntryPixels, KeepsNoMoreBytesThanItIsGiven) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    const auto small = HandMadeRecord(2, 2, 16, 16);
    WriteFileBytes(path, Join({small, small, small, HandMadeRecord(4, 4, 48, 48)}));
    EntryPixels pixels(32);  // two frames of 2 × 2
    auto show = [&](std::uint64_t frame) { return pixels.PixelsOf(FrameSource{path, frame}) != nullptr; };
    ASSERT_TRUE(show(0));
    ASSERT_TRUE(show(1));
    ASSERT_TRUE(show(0));
    EXPECT_EQ(pixels.FilesRead(), 2u);
    ASSERT_TRUE(show(2));  // frame 1, shown longest ago, goes
    ASSERT_TRUE(show(0));
    ASSERT_TRUE(show(2));
    EXPECT_EQ(pixels.FilesRead(), 3u);
    ASSERT_TRUE(show(1));
    EXPECT_EQ(pixels.FilesRead(), 4u);
    ASSERT_TRUE(show(3));  // 48 bytes: shown, never kept
    ASSERT_TRUE(show(3));
    EXPECT_EQ(pixels.FilesRead(), 6u);
}

}  // namespace
