// One table of strips against the index's answers, and against what every
// reader built on it makes of the same file: the facts a dialog shows, the
// frames a player loads and the frames ReadFrame finds.
#include "kinestrip/StripIndex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "file/PosixFile.h"
#include "kinestrip/FrameOfStrip.h"
#include "kinestrip/FramePlayer.h"
#include "kinestrip/StripFacts.h"
#include "support/KinestripRecords.h"
#include "support/TempDir.h"

using kinestrip::CFramePlayer;
using kinestrip::FrameRead;
using kinestrip::IndexStrip;
using kinestrip::ReadFrame;
using kinestrip::SharedRecordStarts;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;
using kinestrip::StripIndex;
using Ending = kinestrip::StripIndex::Ending;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Start(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
}

const Bytes kFrame = HandMadeRecord(2, 2, 16, 16);
const Bytes kTopDown = HandMadeRecord(2, -2, 16, 16);
// A block bigger than the reader's window of headers.
const Bytes kBig = HandMadeRecord(100, 100, 30000, 30000);
struct StripCase {
    const char* name;
    Bytes content;
    std::uint64_t frames;
    Ending ending;
    std::uint64_t otherSize;   // index of the first frame of another size; frames when none
    std::uint64_t unloadable;  // index of the first frame that cannot be loaded; frames when none
    std::uint32_t played;      // the frames a player loads
    const char* problem;       // how StripFacts begins its problem; "" for a usable strip
    friend void PrintTo(const StripCase& strip, std::ostream* out) { *out << strip.name; }
};

class Strips : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strips, EveryReaderAgreesWithTheIndex) {
    const StripCase& strip = GetParam();
    TempDir dir;
    const std::string path = dir / "strip.ks";
    WriteFileBytes(path, strip.content);

    const StripIndex index = IndexStrip(path, {.startsKept = 1000});
    ASSERT_TRUE(index.Readable()) << index.error;
    EXPECT_EQ(index.fileSize, strip.content.size());
    EXPECT_EQ(index.frames, strip.frames);
    EXPECT_EQ(index.ending, strip.ending);
    EXPECT_EQ(index.otherSize ? index.otherSize->index : index.frames, strip.otherSize);
    EXPECT_EQ(index.unloadable ? index.unloadable->index : index.frames, strip.unloadable);
    EXPECT_EQ(index.first.has_value(), strip.frames > 0);
    // The starts follow each other record by record and end where the whole records do.
    ASSERT_EQ(index.starts.size(), strip.frames);
    std::uint64_t at = 0;
    for (std::uint64_t start : index.starts) {
        EXPECT_EQ(start, at);
        kinestrip::FrameHeader header = kinestrip::DecodeFrameHeader(
            std::span<const std::uint8_t, kinestrip::kFrameHeaderBytes>(strip.content.data() + start, 24));
        at += 24 + header.imageSize;
    }
    EXPECT_EQ(index.wholeLength, at);

    CFramePlayer player;
    player.Load(path.c_str());
    EXPECT_EQ(player.FrameCount(), strip.played);
    EXPECT_EQ(index.PlayableFrames(), strip.played);

    const StripFacts facts = StripFactsOf(path);
    EXPECT_TRUE(facts.problem.starts_with(strip.problem)) << facts.problem;
    EXPECT_EQ(facts.Usable(), std::string_view(strip.problem).empty()) << facts.problem;
    if (facts.Usable()) {
        EXPECT_EQ(facts.firstOtherSize, strip.otherSize);
    }

    // Each frame a player shows is found where the index has it; none past the whole ones.
    std::vector<std::uint8_t> pixels;
    for (std::uint64_t i = 0; i < strip.played; ++i) {
        ASSERT_EQ(ReadFrame(path, i, pixels).outcome, FrameRead::Outcome::Read) << "frame " << i;
        const auto block = strip.content.begin() + std::ptrdiff_t(index.starts[i] + 24);
        EXPECT_EQ(pixels, Bytes(block, block + std::ptrdiff_t(pixels.size()))) << "frame " << i;
        EXPECT_EQ(pixels.size(), index.first->header.imageSize);
    }
    const FrameRead past = ReadFrame(path, strip.frames, pixels);
    EXPECT_EQ(past.outcome, FrameRead::Outcome::NoSuchFrame);
    EXPECT_EQ(past.wholeFrames, strip.frames);
    if (strip.unloadable == 0 && strip.frames > 0) {
        EXPECT_EQ(ReadFrame(path, 0, pixels).outcome, FrameRead::Outcome::NotLoadable);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Strips,
    ::testing::Values(
        StripCase{"Empty", {}, 0, Ending::Whole, 0, 0, 0, "empty"},
        StripCase{"Whole", Join({kFrame, kFrame, kFrame}), 3, Ending::Whole, 3, 3, 3, ""},
        StripCase{"CutInsideAHeader", Join({kFrame, kFrame, Start(kFrame, 10)}), 2, Ending::PartialRecord, 2, 2, 2,
                  "cut short: it ends in part of a record (10 bytes after its 2 whole frames)"},
        StripCase{"CutInsideABlock", Join({kFrame, kFrame, HandMadeRecord(2, 2, 16, 9)}), 2, Ending::PartialRecord, 2,
                  2, 2, "cut short: it ends in part of a record (33 bytes"},
        StripCase{"OnlyAPartialFirstRecord", Start(kFrame, 30), 0, Ending::PartialRecord, 0, 0, 0, "cut short"},
        StripCase{"ForeignTail", Join({kFrame, Bytes(30, 'x')}), 1, Ending::ForeignBytes, 1, 1, 1,
                  "not a kinestrip file"},
        StripCase{"TooLittleToTellAFirstRecord", Bytes(10, 0), 0, Ending::ForeignBytes, 0, 0, 0,
                  "not a kinestrip file"},
        // A damaged size field asking for 4 GiB is caught before anything is read.
        StripCase{"HugeBlockAnnounced", Join({kFrame, HandMadeRecord(2, 2, 0xFFFFFFF0u, 4)}), 1, Ending::ForeignBytes,
                  1, 1, 1, "not a kinestrip file"},
        StripCase{"FirstFrameUnloadable", Join({HandMadeRecord(2, 2, 64, 64), kFrame}), 2, Ending::Whole, 2, 0, 0,
                  "not a kinestrip file"},
        StripCase{"OtherSizeAtFrame2", Join({kFrame, kFrame, HandMadeRecord(3, 1, 12, 12), kFrame}), 4, Ending::Whole,
                  2, 4, 2, ""},
        StripCase{"LaterFrameUnloadable", Join({kFrame, HandMadeRecord(2, 2, 64, 64), kFrame}), 3, Ending::Whole, 3, 1,
                  1, ""},
        StripCase{"EmptyPictureLater", Join({kFrame, HandMadeRecord(0, 0, 0, 0)}), 2, Ending::Whole, 1, 1, 1, ""},
        StripCase{"TopDownFrames", Join({kTopDown, kTopDown}), 2, Ending::Whole, 2, 2, 2, ""},
        // Drawn by frame 0's header, a frame stored the other way up would show upside down.
        StripCase{"TopDownAfterBottomUp", Join({kFrame, kTopDown}), 2, Ending::Whole, 1, 2, 1, ""},
        StripCase{"SmallRecordsAfterBigOnes", Join({kBig, kBig, kFrame, kFrame, kFrame, kBig}), 6, Ending::Whole, 2, 6,
                  2, ""},
        StripCase{"ForeignTailAfterABigBlock", Join({kBig, Bytes(10, 1)}), 1, Ending::ForeignBytes, 1, 1, 1,
                  "not a kinestrip file"},
        StripCase{"BigBlockCutShortAfterABigBlock", Join({kBig, HandMadeRecord(100, 100, 30000, 100)}), 1,
                  Ending::PartialRecord, 1, 1, 1, "cut short"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StripIndex, KeepsOnlyTheStartsAskedFor) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    WriteFileBytes(path, Join({kFrame, kBig, kFrame}));
    std::vector<std::uint64_t> seen;
    const StripIndex index = IndexStrip(
        path, {.startsKept = 2, .each = [&](const kinestrip::FrameHeader&, std::uint64_t at) { seen.push_back(at); }});
    EXPECT_EQ(index.starts, (std::vector<std::uint64_t>{0, 40}));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 40, 40 + kBig.size()}));
    EXPECT_TRUE(IndexStrip(path).starts.empty());
}

// Long runs of records of one size, whose headers the reader reads ahead a
// run at a time: broken by a record of another size or a shorter one, past
// more records than a run holds, ending in part of a record or in bytes that
// start none. Every record is found where it starts. Sparse files: only the
// headers and the tail are written, the blocks are holes.
struct RunsCase {
    const char* name;
    std::uint64_t records;
    std::uint64_t otherAt;  // the record of another size; records when none
    kinestrip::FrameHeader other;
    Bytes tail;
    Ending ending;
    friend void PrintTo(const RunsCase& runs, std::ostream* out) { *out << runs.name; }
};

class Runs : public ::testing::TestWithParam<RunsCase> {};

const kinestrip::FrameHeader kRunFrame = kinestrip::MakeFrameHeader(35, 39);  // a block too big for a window of four

TEST_P(Runs, FindEveryRecordWhereItStarts) {
    const RunsCase& runs = GetParam();
    TempDir dir;
    const std::string path = dir / "strip.ks";
    std::vector<std::uint64_t> expected;
    {
        int error = 0;
        const int file = file::OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, error, 0644);
        ASSERT_GE(file, 0) << error;
        std::uint64_t at = 0;
        for (std::uint64_t i = 0; i < runs.records; ++i) {
            const kinestrip::FrameHeader& header = i == runs.otherAt ? runs.other : kRunFrame;
            ASSERT_EQ(file::WriteAllAt(file, at, kinestrip::EncodeFrameHeader(header)), 0);
            expected.push_back(at);
            at += 24 + header.imageSize;
        }
        ASSERT_EQ(::ftruncate(file, off_t(at)), 0);
        ASSERT_EQ(file::WriteAllAt(file, at, runs.tail), 0);
        ASSERT_EQ(::close(file), 0);
    }
    std::vector<std::uint64_t> seen;
    const StripIndex index =
        IndexStrip(path, {.startsKept = 0, .each = [&](const kinestrip::FrameHeader& header, std::uint64_t offset) {
                              const bool other = seen.size() == runs.otherAt;
                              seen.push_back(offset);
                              EXPECT_EQ(header.imageSize, (other ? runs.other : kRunFrame).imageSize);
                          }});
    ASSERT_TRUE(index.Readable()) << index.error;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(index.frames, runs.records);
    EXPECT_EQ(index.ending, runs.ending);
    EXPECT_EQ(index.otherSize ? index.otherSize->index : runs.records,
              runs.other.imageSize != kRunFrame.imageSize ? runs.otherAt : runs.records);
}

const auto kCutHeader = kinestrip::EncodeFrameHeader(kRunFrame);

INSTANTIATE_TEST_SUITE_P(
    Files, Runs,
    ::testing::Values(RunsCase{"OneSize", 3000, 3000, kRunFrame, {}, Ending::Whole},
                      RunsCase{"OtherSizeInside", 3001, 1500, kinestrip::MakeFrameHeader(50, 33), {}, Ending::Whole},
                      RunsCase{"ShorterRecordInside", 3001, 1500, kinestrip::MakeFrameHeader(2, 2), {}, Ending::Whole},
                      RunsCase{"CutShort", 2000, 2000, kRunFrame, Bytes(kCutHeader.begin(), kCutHeader.begin() + 10),
                               Ending::PartialRecord},
                      RunsCase{"ForeignTail", 2000, 2000, kRunFrame, Bytes(100, 'x'), Ending::ForeignBytes},
                      // More than a run holds, another size in the run read ahead while the first is walked.
                      RunsCase{"PastManyRuns", 40001, 20000, kinestrip::MakeFrameHeader(50, 33),
                               Bytes(kCutHeader.begin(), kCutHeader.begin() + 10), Ending::PartialRecord}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StripIndex, SaysWhyAFileCannotBeRead) {
    TempDir dir;
    EXPECT_EQ(IndexStrip(dir / "missing.ks").error, "cannot open: no such file or directory");
    EXPECT_EQ(IndexStrip(dir.Path().string()).error, "cannot open: is a directory");
}

// A strip read again unchanged is not walked again; one changed on disk is,
// and its frames are found where they now are.
TEST(ReadFrame, WalksAStripAgainOnlyWhenItChanged) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    Bytes second = kFrame;
    second[24] = 0xab;
    WriteFileBytes(path, Join({kFrame, second}));
    std::vector<std::uint8_t> pixels;
    const std::uint64_t before = SharedRecordStarts().Walks();
    ASSERT_EQ(ReadFrame(path, 1, pixels).outcome, FrameRead::Outcome::Read);
    EXPECT_EQ(pixels[0], 0xab);
    ASSERT_EQ(ReadFrame(path, 0, pixels).outcome, FrameRead::Outcome::Read);
    EXPECT_EQ(SharedRecordStarts().Walks(), before + 1);

    // Another file at the path, with a big frame first: frame 1 moved.
    const std::string replacement = dir / "replacement.ks";
    WriteFileBytes(replacement, Join({kBig, second}));
    ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
    const FrameRead read = ReadFrame(path, 1, pixels);
    ASSERT_EQ(read.outcome, FrameRead::Outcome::Read);
    EXPECT_EQ(read.header.width, 2);
    EXPECT_EQ(pixels[0], 0xab);
    EXPECT_EQ(SharedRecordStarts().Walks(), before + 2);
}

TEST(ReadFrame, LetsTheCallerDeclineAFrameBeforeItsBlockIsRead) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    WriteFileBytes(path, Join({kFrame}));
    std::vector<std::uint8_t> pixels;
    int asked = 0;
    const FrameRead read = ReadFrame(path, 0, pixels, [&](const kinestrip::FrameHeader& header) {
        ++asked;
        return header.width != 2;
    });
    EXPECT_EQ(read.outcome, FrameRead::Outcome::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(ReadFrame(dir / "missing.ks", 0, pixels).outcome, FrameRead::Outcome::CannotRead);
}

}  // namespace
