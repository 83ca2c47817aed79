// kinestrip animation: a strip's frames, or a range of them, read back from
// the GIF, WebP or APNG written, and every refusal leaving the output as it
// was.
#include <gtest/gtest.h>

#include "support/AnimationReader.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// At three bytes a pixel a row of 5 takes 15 bytes and is filled up to 16, so code that forgets
// the fill bytes shows shifted pixels. Width and height differ, so swapping them is noticed too.
constexpr int kWidth = 5;
constexpr int kHeight = 4;
constexpr int kFrames = 5;

class Animation : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string strip = dir / "strip.ks";
};

// The ending of the name picks the reader, and both .png and .apng fall through to ReadApng. A
// missing file throws in ReadFileBytes before a reader is chosen.
std::optional<ShownAnimation> ReadAnimation(const std::string& path, std::string& error) {
    const Bytes file = ReadFileBytes(path);
    if (path.ends_with(".gif")) return ReadGif(file, error);
    if (path.ends_with(".webp")) return ReadWebp(file, error);
    return ReadApng(file, error);
}

TEST_F(Animation, TheFramesAskedForPlayInOrder) {
    struct Case {
        std::vector<std::string> options;
        std::vector<int> order;  // strip frames in play order
        std::uint32_t scale, plays;
        double fps;
    };
    // With --pingpong and --to 2 the frames run 0, 1, 2 and back to 1. Neither end is played twice
    // in a row, since the next round starts at 0 again, so three frames of the strip become four
    // played.
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 4}, 1, 0, 10},
        {{"--from", "1", "--to", "3"}, {1, 2, 3}, 1, 0, 10},
        {{"--from", "3"}, {3, 4}, 1, 0, 10},
        {{"--pingpong", "--to", "2"}, {0, 1, 2, 1}, 1, 0, 10},
        {{"--scale", "2", "--fps", "25", "--loop", "2"}, {0, 1, 2, 3, 4}, 2, 2, 25},
        {{"--transparent", "--fps", "50"}, {0, 1, 2, 3, 4}, 1, 0, 50},
    };
    // Frame 0's top-left pixel is black: with --transparent it is not shown.
    WriteFileBytes(strip, BuildStrip(kWidth, kHeight, kFrames));
    // The cases for one name share one output file, so from the second case on the command must
    // also replace an animation that is already there.
    for (const char* name : {"a.gif", "a.webp", "a.png", "a.apng"})
        for (const Case& c : cases) {
            std::string what = name;
            for (const std::string& option : c.options) what += " " + option;
            std::vector<std::string> args{"animation", strip, dir / name};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const CommandRun run = Kinestrip(dir, args);
            ASSERT_EQ(run.status, 0) << what << ": " << run.err;
            const std::size_t frameCount = c.order.size();
            EXPECT_EQ(run.out, dir / name + ": " + std::to_string(frameCount) +
                                   (frameCount == 1 ? " frame" : " frames") + " of " +
                                   std::to_string(kWidth * c.scale) + " × " + std::to_string(kHeight * c.scale) +
                                   " at " + std::to_string(int(c.fps)) + " a second\n")
                << what;
            std::string error;
            const auto shown = ReadAnimation(dir / name, error);
            ASSERT_TRUE(shown) << what << ": " << error;
            ASSERT_EQ(shown->width, kWidth * c.scale) << what;
            EXPECT_EQ(shown->plays, c.plays) << what;
            const bool transparent = std::find(c.options.begin(), c.options.end(), "--transparent") != c.options.end();
            for (std::size_t played = 0; played < c.order.size(); ++played) {
                // Samples the middle of the frame's time, so a small rounding of its start or end
                // does not select a neighbour. At 25 a second, played frame 2 lasts from 0.08 to
                // 0.12 and is looked up at 0.1.
                const ShownFrame& frame = shown->ShownAt((played + 0.5) / c.fps);
                for (std::uint32_t y = 0; y < shown->height; ++y)
                    for (std::uint32_t x = 0; x < shown->width; ++x) {
                        // Integer division maps a scaled pixel back to its source: at scale 2,
                        // columns 2 and 3 both come from column 1.
                        const auto want = DistinctPixel(c.order[played], int(x / c.scale), int(y / c.scale));
                        const auto got = shown->At(frame, x, y);
                        const bool clear = transparent && want == std::array<std::uint8_t, 3>{0, 0, 0};
                        // Alpha is checked first, as a clear pixel's colour is not seen and may be
                        // anything.
                        ASSERT_EQ(got[3], clear ? 0 : 255) << what << ": frame " << played << " at " << x << ", " << y;
                        if (!clear) {
                            ASSERT_EQ((std::array{got[0], got[1], got[2]}), want)
                                << what << ": frame " << played << " at " << x << ", " << y;
                        }
                    }
            }
            // The end of the last frame gives the whole running time: 5 frames at 10 a second must
            // end within 0.01 of 0.5 seconds.
            const ShownFrame& last = shown->frames.back();
            EXPECT_NEAR(last.start + last.duration, c.order.size() / c.fps, 0.01) << what;
        }
}

// Status 2 stands for a request that cannot be met as written, status 1 for a strip or file that
// fails. The old output holds three known bytes, so truncating, replacing or removing it would
// show.
TEST_F(Animation, RefusalsLeaveTheOutputAsItWas) {
    Bytes cut = BuildStrip(kWidth, kHeight, 3);
    // A record is a 24-byte header and 4 rows of 16 bytes, 88 in all. Three make 264 bytes; at 257
    // the third record's pixels are incomplete.
    cut.resize(cut.size() - 7);
    Bytes mixed = BuildStrip(kWidth, kHeight, 2);
    const Bytes other = BuildStrip(kWidth + 1, kHeight, 1);
    mixed.insert(mixed.end(), other.begin(), other.end());
    const Bytes good = BuildStrip(kWidth, kHeight, kFrames);
    struct Case {
        const char* what;
        Bytes strip;
        std::vector<std::string> options;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"fps too high", good, {"--fps", "51"}, 2, "--fps 51: must be a number from 1 to 50"},
        {"fps zero", good, {"--fps", "0"}, 2, "--fps 0: must be a number from 1 to 50"},
        {"scale too large", good, {"--scale", "9"}, 2, "--scale 9: must be a number from 1 to 8"},
        {"a negative loop", good, {"--loop", "-1"}, 2, "--loop -1: must be a number from 0 to 65535"},
        {"quality for a GIF", good, {"--quality", "80"}, 2, "--quality is for WebP only"},
        {"a range past the end", good, {"--to", "5"}, 2, "is not a range of frames from 0 to 4"},
        {"a range backwards", good, {"--from", "3", "--to", "2"}, 2, "--from 3 --to 2 is not a range"},
        {"an empty strip", {}, {}, 1, "empty: it holds no frames"},
        {"a strip cut short", cut, {}, 1, "\"kinestrip repair "},
        {"frames of two sizes", mixed, {}, 1, "frames of different sizes: frame 2 is 6 × 4, frame 0 is 5 × 4"},
    };
    const std::string out = dir / "out.gif";
    for (const Case& c : cases) {
        WriteFileBytes(strip, c.strip);
        WriteFileBytes(out, {'o', 'l', 'd'});
        std::vector<std::string> args{"animation", strip, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandRun run = Kinestrip(dir, args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(out), (Bytes{'o', 'l', 'd'})) << c.what;
    }
    // The last case left a faulty strip behind; with the good one back, only the output path can
    // be refused.
    WriteFileBytes(strip, good);
    const CommandRun wrongName = Kinestrip(dir, {"animation", strip, dir / "out.bmp"});
    EXPECT_EQ(wrongName.status, 2);
    EXPECT_TRUE(Contains(wrongName.err, "must end in .gif, .webp, .png or .apng")) << wrongName.err;
    EXPECT_FALSE(FileExists(dir / "out.bmp"));
    const CommandRun noFolder = Kinestrip(dir, {"animation", strip, dir / "none/out.gif"});
    EXPECT_EQ(noFolder.status, 1);
    EXPECT_TRUE(Contains(noFolder.err, "cannot write")) << noFolder.err;
}

TEST_F(Animation, AFullDiskLeavesTheOldOutput) {
    // Frames of 64 × 64 pixels of noise make an APNG of some 48 KiB, more
    // than the 8 KiB the limit lets a file grow to.
    WriteFileBytes(strip, BuildStrip(64, 64, 4, [](int frame, int x, int y) {
                       // Noise hardly compresses, which keeps the output above the limit. Within a
                       // frame y * 64 + x reaches at most 4095, below the step of 4099 between
                       // frames, so no two pixels of the strip start from the same number.
                       std::uint32_t h = std::uint32_t(frame * 4099 + y * 64 + x) * 2654435761u;
                       h ^= h >> 13;
                       return std::array<std::uint8_t, 3>{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16)};
                   }));
    const std::string out = dir / "out.png";
    WriteFileBytes(out, {'o', 'l', 'd'});
    const CommandRun run = Kinestrip(dir, {"animation", strip, out}, "ulimit -f 8; ");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "cannot write " + out)) << run.err;
    EXPECT_EQ(ReadFileBytes(out), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
