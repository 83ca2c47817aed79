// A PNG header cannot make the reader ask for more memory than the file
// could fill: sizes beyond the limits, and files too short for their rows,
// are refused before the frame is allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../bmp/AllocationCounter.h"
#include "image/ImageFile.h"
#include "image/PngFile.h"
#include "support/PngBuilder.h"
#include "support/TempDir.h"

namespace {

// A small sound file whose header then claims width x height.
std::vector<std::uint8_t> Claiming(std::uint32_t width, std::uint32_t height) {
    PngRecipe recipe;
    recipe.samples.assign(3 * 3 * 2, 100);
    return WithHeaderSize(BuildPng(recipe), width, height);
}

TEST(PngAllocation, AHeaderBeyondWhatTheFileHoldsAllocatesNoFrame) {
    const struct {
        std::uint32_t width, height;
        decoding::Refusal kind;
    } cases[] = {
        {32768, 8192, decoding::Refusal::CutShort},      // within the limits, 805 MB of frame
        {30000, 30000, decoding::Refusal::Unsupported},  // a frame beyond the limit
        {100000, 10, decoding::Refusal::Unsupported},    // wider than the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<std::uint8_t> file = Claiming(c.width, c.height);
        bmp::test::ForgetAllocations();
        decoding::Problem problem;
        EXPECT_FALSE(image::DecodePng(file, problem));
        EXPECT_EQ(problem.kind, c.kind) << problem.reason;
        EXPECT_LT(bmp::test::LargestAllocation(), std::size_t{1} << 16);
    }
}

TEST(PngAllocation, NoMemoryForTheFrameIsThrownNotCrashed) {
    PngRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    recipe.samples.assign(std::size_t(256) * 256 * 3, 7);
    const std::vector<std::uint8_t> file = BuildPng(recipe);
    bmp::test::RefuseAllocationsAbove(std::size_t{64} << 10);
    decoding::Problem problem;
    EXPECT_THROW(image::DecodePng(file, problem), std::bad_alloc);
    bmp::test::RefuseAllocationsAbove(0);
}

TEST(PngAllocation, NoMemoryForTheFrameOfAFileIsARefusalOfItsOwnKind) {
    PngRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    recipe.samples.assign(std::size_t(256) * 256 * 3, 7);
    TempDir dir;
    const std::string path = dir / "large.png";
    WriteFileBytes(path, BuildPng(recipe));
    bmp::test::RefuseAllocationsAbove(std::size_t{64} << 10);
    decoding::Problem problem;
    EXPECT_FALSE(image::ReadImageFile(path, problem));
    bmp::test::RefuseAllocationsAbove(0);
    EXPECT_EQ(problem.kind, decoding::Refusal::OutOfMemory) << problem.reason;
}

// The file's bytes are read in pieces, never whole: a file padded far beyond
// its picture costs no more memory than the picture.
TEST(PngAllocation, AFileIsNotHeldWhole) {
    PngRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.samples.assign(std::size_t(64) * 64 * 3, 9);
    const std::vector<std::uint8_t> file = PaddedBeforeImageData(BuildPng(recipe), 40, std::size_t{1} << 20);
    TempDir dir;
    const std::string path = dir / "padded.png";
    WriteFileBytes(path, file);
    bmp::test::ForgetAllocations();
    decoding::Problem problem;
    const auto picture = image::ReadImageFile(path, problem);
    ASSERT_TRUE(picture) << problem.reason;
    EXPECT_EQ(picture->frame[0], 9);
    EXPECT_LT(bmp::test::LargestAllocation(), std::size_t{1} << 20);
}

}  // namespace
