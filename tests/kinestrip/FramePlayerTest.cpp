/*
 * Checks how CFramePlayer loads a strip of frames, steps through them and frees them. Most tests
 * build records in memory, with each block filled with one byte value, and pass them to the
 * fixture's Load; the first byte of a loaded frame then tells which record it came from. Tests
 * about unusual files (missing, sparse, FIFO) write or name the file themselves and call the
 * player directly. The last test needs no hand-made records: it converts real bitmaps to strips
 * and compares the loaded pixels with what the bitmap reader gave.
 */
#include "kinestrip/FramePlayer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "bmp/BitmapFile.h"
#include "kinestrip/Converter.h"
#include "support/KinestripRecords.h"
#include "support/StripPlayerFixture.h"
#include "support/TempDir.h"

using kinestrip::AppendBitmapFrames;
using kinestrip::CFramePlayer;
using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::kFrameHeaderBytes;
using kinestrip::MakeFrameHeader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The default cutTo exceeds any record size, so the record stays whole unless a caller asks for a
// shorter one.
Bytes Record(std::int32_t width, std::int32_t height, std::uint8_t fill, std::size_t cutTo = SIZE_MAX) {
    const FrameHeader header = MakeFrameHeader(width, height);
    const auto encoded = EncodeFrameHeader(header);
    // The fill first covers the whole record and the header is then copied over its start, so only
    // the block keeps the fill.
    Bytes record(encoded.size() + header.imageSize, fill);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    if (cutTo < record.size()) record.resize(cutTo);
    return record;
}

// A record whose header claims a block of `claimed` bytes, which the file holds.
Bytes Claiming(std::int32_t width, std::int32_t height, std::uint32_t claimed) {
    return HandMadeRecord(width, height, claimed, claimed, 1);
}

class FramePlayer : public StripPlayerFixture {};

struct LoadCase {
    const char* name;
    Bytes content;
    std::uint32_t frames;
    // GoogleTest finds this by argument-dependent lookup and prints the name in failures instead
    // of the content's bytes.
    friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }
};

class Loading : public FramePlayer, public ::testing::WithParamInterface<LoadCase> {};

// Relies on the cases numbering their fills from 1 in file order, so frame i must start with i +
// 1.
TEST_P(Loading, KeepsTheWholeFramesBeforeAnyBreak) {
    Load(GetParam().content);
    EXPECT_EQ(player.FrameCount(), GetParam().frames);
    for (std::uint32_t i = 0; i < player.FrameCount(); ++i) {
        ASSERT_NE(player.GetFrame(i), nullptr);
        // The cast wraps as the fill in ManyFrames does: frame 255 is filled with 256, stored as
        // 0, and 0 is expected here.
        EXPECT_EQ(player.GetFrame(i)[0], std::uint8_t(i + 1)) << "frame " << i << " holds another's pixels";
    }
    // The index one past the last frame must give null, also when nothing was loaded and that
    // index is 0.
    EXPECT_EQ(player.GetFrame(player.FrameCount()), nullptr);
}

Bytes ManyFrames(int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) {
        const Bytes record = Record(2, 2, std::uint8_t(i + 1));
        all.insert(all.end(), record.begin(), record.end());
    }
    return all;
}

// A 2 by 2 record is 24 header bytes and a 16-byte block, so cutting the third at 30 leaves 6
// bytes of its pixels and two whole frames before it. OtherHeightSign changes nothing but the sign
// of the height, which is enough to end loading. The case names become test names, so they must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, Loading,
    ::testing::Values(LoadCase{"Empty", {}, 0}, LoadCase{"OneRecord", Record(2, 2, 1), 1},
                      LoadCase{"ThreeRecords", Join({Record(2, 2, 1), Record(2, 2, 2), Record(2, 2, 3)}), 3},
                      LoadCase{"ThirdBlockCutShort", Join({Record(2, 2, 1), Record(2, 2, 2), Record(2, 2, 3, 30)}), 2},
                      LoadCase{"FirstHeaderCutShort", Bytes(20, 1), 0},
                      // A bigger record would overrun the first record's size: loading stops before it.
                      LoadCase{"LargerRecord", Join({Record(2, 2, 1), Record(2, 2, 2), Record(4, 4, 3)}), 2},
                      LoadCase{"OtherWidth", Join({Record(4, 1, 1), Record(2, 2, 2)}), 1},
                      LoadCase{"OtherHeightSign", Join({Record(2, 2, 1), Record(2, -2, 2)}), 1},
                      LoadCase{"MoreThanTheLimit", ManyFrames(257), 256},
                      // A block size is believed only when it is the picture's rows.
                      LoadCase{"BlockLargerThanItsRows", Join({Claiming(1, 1, 1 << 16), Claiming(1, 1, 1 << 16)}), 0},
                      LoadCase{"BlockSmallerThanItsRows", Claiming(2, 2, 8), 0},
                      LoadCase{"EmptyPicture", Claiming(0, 0, 0), 0}),
    [](const auto& param) { return std::string(param.param.name); });

// A fresh load stands at frame 0, so the first step shows 1; with three frames the third step
// wraps to 0.
TEST_F(FramePlayer, NextFrameLoopsOverTheFrames) {
    Load(ManyFrames(3));
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 4; ++i) {
        player.NextFrame();
        seen.push_back(player.CurrentFrame());
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 0, 1}));

    Load(ManyFrames(1));
    player.NextFrame();
    EXPECT_EQ(player.CurrentFrame(), 0u);
}

TEST_F(FramePlayer, LoadingAgainReplacesTheFramesAndFreeingTwiceIsHarmless) {
    Load(ManyFrames(3));
    // Moves off frame 0, so that the check after the second load can tell a reset position from
    // one that never changed.
    player.NextFrame();
    Load(ManyFrames(2));
    EXPECT_EQ(player.FrameCount(), 2u);
    EXPECT_EQ(player.CurrentFrame(), 0u);
    player.FreeFrames();
    // The second call meets a player that holds no frames.
    player.FreeFrames();
    EXPECT_EQ(player.FrameCount(), 0u);
    EXPECT_EQ(player.GetFrame(0), nullptr);
    // LeakSanitizer reports any block the reload or the frees lost.
}

TEST_F(FramePlayer, OnePixelClaimingFourGigabytesOfASparseFileLoadsNothing) {
    constexpr std::uint32_t kClaimed = 0xFFFFFFFFu;
    // Writes the header alone; the block it claims is not in the file yet.
    WriteFileBytes(path, HandMadeRecord(1, 1, kClaimed, 0));
    // Stretches the file over the claimed block without writing its bytes, so the file's length
    // can't be what gives the claim away; the claim has to fail against the size of a one-pixel
    // picture.
    ASSERT_EQ(::truncate(path.c_str(), off_t(kFrameHeaderBytes + kClaimed)), 0);
    player.Load(path.c_str());
    EXPECT_EQ(player.FrameCount(), 0u);
}

TEST_F(FramePlayer, MissingFileLeavesThePlayerAsItWas) {
    Load(ManyFrames(3));
    player.Load((dir / "missing.ks").c_str());
    EXPECT_EQ(player.FrameCount(), 3u);
}

// A plain read-only open of a FIFO blocks until some process opens it for writing, and nothing
// here ever does.
TEST_F(FramePlayer, FifoLeavesThePlayerAsItWasWithoutWaiting) {
    Load(ManyFrames(3));
    const std::string fifo = dir / "fifo.ks";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // ends the test program should Load wait for a writer
    player.Load(fifo.c_str());
    ::alarm(0);
    EXPECT_EQ(player.FrameCount(), 3u);
}

}  // namespace

namespace {

// Strips made by the converter from every kind of bitmap the reader takes
// give their frames back exactly.
TEST(FramePlayerRoundTrip, ConverterOutputOfEveryKindLoadsBack) {
    TempDir dir;
    std::size_t checked = 0;
    // The directory's order is unspecified, which doesn't matter because every bitmap gets a strip
    // of its own, named after its stem.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_TEST_INPUTS) + "/bmpsuite/g")) {
        decoding::Problem problem;
        const auto original = bmp::ReadBitmapFile(entry.path().string(), problem);
        if (!original) continue;  // the reader's own tests say which good files it takes
        const std::string strip = dir / (entry.path().stem().string() + ".ks");
        ASSERT_TRUE(AppendBitmapFrames(strip, entry.path().string(), nullptr)[0].Written()) << entry.path();
        CFramePlayer player;
        player.Load(strip.c_str());
        // Must stop the test on failure, since the comparison below reads through the pointer to
        // frame 0.
        ASSERT_EQ(player.FrameCount(), 1u) << entry.path();
        const std::uint8_t* frame = player.GetFrame(0);
        EXPECT_TRUE(std::equal(original->frame.begin(), original->frame.end(), frame)) << entry.path();
        EXPECT_EQ(player.Header().imageSize, original->frame.size()) << entry.path();
        ++checked;
    }
    // Without this, a missing or wholly unreadable corpus would let the loop check nothing and
    // still pass.
    EXPECT_GT(checked, 0u) << "no corpus file was found";
}

}  // namespace
