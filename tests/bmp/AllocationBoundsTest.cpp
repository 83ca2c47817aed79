// Files whose headers ask for huge pictures are refused before the reader
// allocates for them. The program watches operator new to see the largest
// block asked for, so it is a program of its own.
#include "AllocationCounter.h"
#include "TestPrinting.h"
#include "support/BitmapRecipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace bmp;
using namespace bmp::test;
using decoding::Problem;
using decoding::Refusal;

namespace {

// A file whose header claims a huge picture, and the kind of refusal it should meet.
struct GiantCase {
    const char* name;
    BitmapRecipe recipe;
    Refusal kind;
};

// googletest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const GiantCase& giant, std::ostream* out) { *out << giant.name; }

// Makes a header with the given claims over only 200 zero bytes of pixels, so the file stays small
// however large the picture says it is. Depths up to 8 bits get a full palette, 2 entries for 1
// bit and 256 for 8, so that the palette is no reason to refuse the file.
BitmapRecipe Claiming(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t compression) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = bitCount;
    recipe.compression = compression;
    if (bitCount <= 8) recipe.palette.assign(std::size_t{1} << bitCount, Rgb{9, 9, 9});
    recipe.pixels.assign(200, 0);
    recipe.sizeImage = 0;
    return recipe;
}

class GiantHeaders : public testing::TestWithParam<GiantCase> {};

TEST_P(GiantHeaders, AreRefusedBeforeAnythingLargeIsAllocated) {
    // The process id and case name keep tests that run at the same time from sharing a file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("bmp-giant-" + std::to_string(::getpid()) + "-" + GetParam().name + ".bmp");
    const std::vector<std::uint8_t> file = BuildBitmap(GetParam().recipe);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    // Called after the file is built, so that only the reader's allocations count. The largest is
    // read straight after decoding, before removing the file or reporting can add blocks of their
    // own.
    ForgetAllocations();
    Problem problem{};
    const bool decoded = ReadBitmapFile(path.string(), problem).has_value();
    const std::size_t largest = LargestAllocation();
    std::filesystem::remove(path);

    EXPECT_FALSE(decoded);
    EXPECT_EQ(problem.kind, GetParam().kind) << problem.reason;
    // The reader may take its header window and a little more. The 8000 by 8000 frame alone would
    // be 192,000,000 bytes at 3 bytes a pixel.
    EXPECT_LE(largest, kHeaderWindow + 1024) << problem.reason;
}

INSTANTIATE_TEST_SUITE_P(
    ReadBitmapFile, GiantHeaders,
    testing::Values(GiantCase{"Rle8OfAFrameTooLarge", Claiming(30000, 30000, 8, kRle8), Refusal::Unsupported},
                    GiantCase{"Rle8TooShortForItsPicture", Claiming(8000, 8000, 8, kRle8), Refusal::Damaged},
                    GiantCase{"Rle4TooShortForItsPicture", Claiming(16000, 2000, 4, kRle4), Refusal::Damaged},
                    GiantCase{"Rgb24MoreThanTheFileHolds", Claiming(10000, 10000, 24, kRgb), Refusal::CutShort},
                    GiantCase{"Rgb1MoreThanTheFileHolds", Claiming(32768, 10000, 1, kRgb), Refusal::CutShort},
                    GiantCase{"TopDownBeyondTheLimit", Claiming(100, -40000, 24, kRgb), Refusal::Unsupported}),
    CaseName());

// A picture whose frame the memory cannot hold (a 16-million-pixel RLE
// frame from a file of 200 bytes) is refused with a reason, not thrown.
TEST(ReadBitmapFile, FrameTheMemoryCannotHoldIsRefused) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bmp-memory-" + std::to_string(::getpid()) + ".bmp");
    const std::vector<std::uint8_t> file = BuildBitmap(Claiming(4000, 4000, 8, kRle8));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    Problem problem{};
    // The limit of 1 MiB leaves room for the reader's small blocks but not for the frame of 4000 *
    // 4000 * 3 = 48,000,000 bytes. It is set only once the file is written.
    RefuseAllocationsAbove(std::size_t{1} << 20);
    std::optional<Bitmap> bitmap;
    EXPECT_NO_THROW(bitmap = ReadBitmapFile(path.string(), problem));
    // Lifted before the checks, which allocate for their own messages.
    RefuseAllocationsAbove(0);
    std::filesystem::remove(path);
    EXPECT_FALSE(bitmap);
    EXPECT_EQ(problem.kind, Refusal::OutOfMemory);
    EXPECT_NE(problem.reason.find("not enough memory"), std::string::npos) << problem.reason;
}

}  // namespace
