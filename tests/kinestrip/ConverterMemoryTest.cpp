// The converter when memory runs out: the program watches operator new and
// refuses large blocks, so it is a program of its own.
#include <gtest/gtest.h>

#include "bmp/AllocationCounter.h"
#include "kinestrip/Converter.h"
#include "support/BitmapRecipe.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"

using kinestrip::AppendBitmapFrames;
using kinestrip::FrameResult;
using kinestrip::FrameStatus;
using kinestrip::MakeKinestrip;
using kinestrip::StripReport;

namespace {

// A 4000 x 4000 RLE8 bitmap of 200 bytes: a frame of 48 MB.
std::vector<std::uint8_t> LargeRleBitmap() {
    // The palette gives all 256 indexes one colour and the 200 pixel bytes are zeros, so the file
    // stays tiny while its stated size still asks for 4000 * 4000 * 3 = 48,000,000 bytes once
    // decoded.
    bmp::test::BitmapRecipe recipe;
    recipe.width = 4000;
    recipe.height = 4000;
    recipe.bitCount = 8;
    recipe.compression = bmp::kRle8;
    recipe.palette.assign(256, bmp::Rgb{9, 9, 9});
    recipe.pixels.assign(200, 0);
    recipe.sizeImage = 0;
    return bmp::test::BuildBitmap(recipe);
}

// Runs both entry points under a limit of 4 MiB a block: the small file can be read, but the 48 MB
// frame cannot be allocated. The failure has to come back as a result with its reason, not as an
// exception.
TEST(ConverterMemory, FrameTheMemoryCannotHoldIsRefusedNotThrown) {
    TempDir dir;
    const std::string bitmap = dir / "large.bmp", out = dir / "out.ks";
    WriteFileBytes(bitmap, LargeRleBitmap());
    bmp::test::RefuseAllocationsAbove(std::size_t{4} << 20);
    // Declared outside the EXPECT_NO_THROW statements, because the checks below still need what
    // was assigned inside them.
    std::vector<FrameResult> results;
    StripReport report;
    EXPECT_NO_THROW(results = AppendBitmapFrames(out, bitmap, nullptr));
    EXPECT_NO_THROW(report = MakeKinestrip(out, std::vector<std::string>{bitmap}));
    // The limit is lifted with 0 before the results are looked at, so the checks themselves can
    // allocate freely and the last conversion can succeed.
    bmp::test::RefuseAllocationsAbove(0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, FrameStatus::OutOfMemory);
    EXPECT_EQ(results[0].reason, "cannot convert: not enough memory");
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].reason, "cannot convert: not enough memory");
    EXPECT_FALSE(FileExists(out));
    // With the memory it converts.
    EXPECT_TRUE(AppendBitmapFrames(out, bitmap, nullptr)[0].Written());
}

TEST(ConverterMemory, NoMemoryToStreamAFrameIsARefusalAndLeavesNothing) {
    TempDir dir;
    const std::string out = dir / "out.ks";
    bmp::test::BitmapRecipe recipe;  // 24-bit rows are streamed, never decoded
    recipe.width = 600;
    recipe.height = 400;
    // 600 pixels of 3 bytes make rows of 1800 bytes, already a multiple of 4, so the block is
    // exactly 1800 * 400 = 720,000 bytes.
    recipe.pixels.assign(std::size_t{1800} * 400, 7);
    std::vector<std::string> bitmaps;
    for (const char* name : {"a.bmp", "b.bmp"}) {
        bitmaps.push_back(dir / name);
        WriteFileBytes(bitmaps.back(), bmp::test::BuildBitmap(recipe));
    }
    // The bitmaps are built and written first, since their own buffers of 720,000 bytes would
    // break the limit of 65,536.
    bmp::test::RefuseAllocationsAbove(std::size_t{64} << 10);
    std::vector<FrameResult> results;
    StripReport report;
    EXPECT_NO_THROW(results = AppendBitmapFrames(out, bitmaps[0], nullptr));
    EXPECT_NO_THROW(report = MakeKinestrip(out, bitmaps));
    bmp::test::RefuseAllocationsAbove(0);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, FrameStatus::OutOfMemory);
    EXPECT_EQ(results[0].reason, "cannot convert: not enough memory");
    // Two bitmaps were given and one refusal is expected, the first in the list: running out of
    // memory ends the make there.
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].status, FrameStatus::OutOfMemory);
    EXPECT_EQ(report.refused[0].path, bitmaps[0]);
    EXPECT_EQ(report.refused[0].reason, "cannot convert: not enough memory");
    EXPECT_FALSE(FileExists(out));
    // The same two files convert once the limit is gone, so nothing but memory caused the
    // refusals.
    EXPECT_TRUE(MakeKinestrip(out, bitmaps).Succeeded());
}

// PNG files are read in pieces by every thread that decodes them: a make of
// files padded far beyond their pictures holds none of them whole.
TEST(ConverterMemory, PngFilesAreNotHeldWhole) {
    TempDir dir;
    PngRecipe recipe;
    recipe.width = 32;
    recipe.height = 32;
    recipe.samples.assign(std::size_t(32) * 32 * 3, 5);
    const std::vector<std::uint8_t> padded = PaddedBeforeImageData(BuildPng(recipe), 20, std::size_t{1} << 20);
    std::vector<std::string> pngs;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        pngs.push_back(dir / name);
        WriteFileBytes(pngs.back(), padded);
    }
    // Building and writing the padded files allocated large blocks in this same process;
    // forgetting them leaves only the blocks of the make to be measured.
    bmp::test::ForgetAllocations();
    const StripReport report = MakeKinestrip(dir / "out.ks", pngs);
    EXPECT_TRUE(report.Succeeded());
    EXPECT_EQ(report.framesWritten, 4u);
    // The measure is the largest single block, not the total, so four files read at once do not
    // add up against the bound of 4 MiB.
    EXPECT_LT(bmp::test::LargestAllocation(), std::size_t{4} << 20);
}

}  // namespace
