// kinestrip thumbnail as a desktop's thumbnailer runs it: the first frame,
// fitted to the size asked for, whatever follows it in the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "kinestrip/FrameHeader.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

using kinestrip::EncodeFrameHeader;
using kinestrip::MakeFrameHeader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The members are made in this order: the two paths are built from dir, so dir has to stay first.
// They are just names to begin with, and each test writes the files it needs there.
class Thumbnail : public ::testing::Test {
protected:
    TempDir dir;
    std::string strip = dir / "strip.ks";
    std::string png = dir / "thumb.png";
};

struct FitCase {
    // A negative height is allowed here, and its absolute value is the number of rows. The
    // thumbnail sizes below are unsigned, as the picture's own are.
    int width, height;
    std::vector<std::string> size;  // the -s option, or none
    std::uint32_t thumbWidth, thumbHeight;
};

TEST_F(Thumbnail, TheFirstFrameFitsTheSizeAskedFor) {
    // The longer side takes the size asked for, 128 when there is no option, and the other side
    // keeps the proportion, rounded down. So 3 x -5 at 10 gives 3 * 10 / 5 = 6 wide, and 300 x 200
    // at 32 gives 200 * 32 / 300 = 21 high.
    const FitCase cases[] = {
        {2, 2, {}, 128, 128},
        {40, 30, {}, 128, 96},
        {3, -5, {"-s", "10"}, 6, 10},
        {128, 128, {}, 128, 128},
        {512, 256, {"-s", "256"}, 256, 128},
        {300, 200, {"-s", "32"}, 32, 21},
    };
    for (const FitCase& c : cases) {
        WriteFileBytes(strip, BuildStrip(c.width, c.height, 3));
        std::vector<std::string> args{"thumbnail"};
        args.insert(args.end(), c.size.begin(), c.size.end());
        args.insert(args.end(), {strip, png});
        const CommandRun run = Kinestrip(dir, args);
        // The cases share one output path, so a failed run has to stop the test here: going on
        // would measure the picture left by the case before.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto pixels = ReadPngPixels(png);
        ASSERT_TRUE(pixels) << c.width << " x " << c.height;
        EXPECT_EQ(pixels->width, c.thumbWidth) << c.width << " x " << c.height;
        EXPECT_EQ(pixels->height, c.thumbHeight) << c.width << " x " << c.height;
        // Enlarged or copied, each pixel is one of frame 0's, never blended.
        const int rows = c.height < 0 ? -c.height : c.height;
        // The two reduced cases, 512 and 300 wide, are checked for size alone. In the others,
        // thumbnail column x comes from source column x * width / thumbWidth, rounded down: with 3
        // columns drawn as 6, column 5 shows 5 * 3 / 6 = 2. The vertical sum uses rows, because a
        // negative height would wrap round in unsigned arithmetic.
        if (c.thumbWidth >= std::uint32_t(c.width)) {
            for (std::uint32_t y = 0; y < pixels->height; ++y)
                for (std::uint32_t x = 0; x < pixels->width; ++x)
                    ASSERT_EQ(pixels->At(x, y),
                              DistinctPixel(0, int(x * c.width / c.thumbWidth), int(y * rows / c.thumbHeight)))
                        << c.width << " x " << c.height << " at " << x << ", " << y;
        }
    }
}

TEST_F(Thumbnail, ReducingASharpEdgeBlendsIt) {
    // Black and white columns in turn, fitted to half their width, are grey.
    WriteFileBytes(strip, BuildStrip(4, 4, 1, [](int, int x, int) {
                       // The value depends on the column alone, so the order of the rows cannot
                       // affect the result.
                       const std::uint8_t v = x % 2 ? 255 : 0;
                       return std::array<std::uint8_t, 3>{v, v, v};
                   }));
    ASSERT_EQ(Kinestrip(dir, {"thumbnail", "-s", "2", strip, png}).status, 0);
    const auto pixels = ReadPngPixels(png);
    ASSERT_TRUE(pixels);
    // Each thumbnail pixel covers as much black as white: (0 + 255) / 2 = 127.5, which has to
    // round up to 128. The mean is taken of the stored values; a mean in linear light would come
    // out much brighter.
    for (std::uint8_t value : pixels->rgb) EXPECT_EQ(value, 128);
}

TEST_F(Thumbnail, OnlyTheFirstRecordIsRead) {
    Bytes bytes = BuildStrip(8, 8, 1);
    // A second record of another size, cut short: no concern of a thumbnail.
    const auto other = EncodeFrameHeader(MakeFrameHeader(100, 100));
    bytes.insert(bytes.end(), other.begin(), other.end());
    // The ten added bytes are zeros, far short of the 100 * 100 * 3 = 30000 that the second header
    // calls for. Reading on past the first record would therefore meet a broken one.
    bytes.resize(bytes.size() + 10);
    WriteFileBytes(strip, bytes);
    const CommandRun run = Kinestrip(dir, {"thumbnail", strip, png});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadPngPixels(png));
}

TEST_F(Thumbnail, AnOutputThatExistsIsReplacedAsThumbnailersExpect) {
    // An empty file is no PNG, so reading pixels back below shows that the run really replaced it.
    WriteFileBytes(png, {});  // desktops hand over a temporary file they made
    WriteFileBytes(strip, BuildStrip(4, 4, 1));
    EXPECT_EQ(Kinestrip(dir, {"thumbnail", strip, png}).status, 0);
    EXPECT_TRUE(ReadPngPixels(png));
}

TEST_F(Thumbnail, RefusedStripsLeaveTheOutputAsItWas) {
    Bytes notTwentyFour = BuildStrip(2, 2, 1);
    // The sizes in the header and the pixel data stay those of a 24-bit frame, so the depth is
    // what the message has to name.
    notTwentyFour[12] = 32;  // the bit count
    Bytes cut = BuildStrip(4, 4, 1);
    // The pixels alone take 4 * 4 * 3 = 48 bytes, so 30 bytes cannot hold the record.
    cut.resize(30);
    const struct {
        const char* what;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"an empty file", {}, "no frames"},
        {"a first record cut short", cut, "cut short"},
        {"a 32-bit frame", notTwentyFour, "is not a 24-bit frame"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(strip, c.bytes);
        // Written afresh for each case. An output opened for writing before the strip was checked
        // would lose these three bytes.
        WriteFileBytes(png, {'o', 'l', 'd'});
        const CommandRun run = Kinestrip(dir, {"thumbnail", strip, png});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'})) << c.what;
    }
    WriteFileBytes(strip, BuildStrip(64, 64, 1));
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
        // Put before the command in the shell. By default a write past the ulimit kills the
        // process, so status 1 with a message means that the write came back as an error instead.
        std::string shellPrefix = {};
    } unwritable[] = {
        {"the strip as the output", {strip, strip}, "cannot write " + strip + ": it is the file being read"},
        {"a file-size limit", {"-s", "512", strip, png}, "cannot write " + png + ": file too large", "ulimit -f 1; "},
    };
    for (const auto& c : unwritable) {
        WriteFileBytes(png, {'o', 'l', 'd'});
        std::vector<std::string> args{"thumbnail"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandRun run = Kinestrip(dir, args, c.shellPrefix);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'})) << c.what;
        // In the case that names the strip as its own output, this is the check that counts, since
        // png is not among its arguments.
        EXPECT_EQ(ReadFileBytes(strip), BuildStrip(64, 64, 1)) << c.what;
        // A name that starts with a dot would be a temporary file left behind by the failed write.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << c.what << ": " << entry.path();
    }
    // With no output there beforehand, a failed run must not leave a new one either.
    const CommandRun missing = Kinestrip(dir, {"thumbnail", dir / "missing.ks", dir / "new.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(FileExists(dir / "new.png"));
}

TEST_F(Thumbnail, ASizeOutsideItsRangeIsAUsageError) {
    WriteFileBytes(strip, BuildStrip(4, 4, 1));
    // 0 and 4097 are numbers out of range, "12x" has text after its number, "-3" could pass for
    // another option, and the last is empty. The strip is good, so the size alone is to blame, and
    // the status is 2 rather than the 1 of a strip that is refused.
    for (const char* size : {"0", "4097", "12x", "-3", ""}) {
        const CommandRun run = Kinestrip(dir, {"thumbnail", "-s", size, strip, png});
        EXPECT_EQ(run.status, 2) << size;
        EXPECT_FALSE(FileExists(png)) << size;
    }
}

}  // namespace
