#include "kinestrip/KinestripReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/Memory.h"
#include "kinestrip/StripIndex.h"
#include "support/KinestripRecords.h"
#include "support/TempDir.h"

using kinestrip::AllocZeroed;
using kinestrip::FrameHeader;
using kinestrip::FreeBuffer;
using kinestrip::IndexStrip;
using kinestrip::KinestripReader;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two rows of 6 pixel bytes, each padded to 8, make the 16-byte block, 40 bytes with the header.
// The big record needs no padding: 100 rows of 300 bytes, 30024 with the header.
const Bytes kFrame = HandMadeRecord(2, 2, 16, 16);
// A block bigger than the reader's window of headers.
const Bytes kBig = HandMadeRecord(100, 100, 30000, 30000);

TEST(KinestripReader, ReadsBlocksInOrder) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    Bytes second = HandMadeRecord(2, 2, 16, 16);
    // Distinct values show up a block read from a wrong offset; 24 is the header's length.
    for (std::uint8_t i = 0; i < 16; ++i) second[24 + i] = i;
    WriteFileBytes(path, Join({kFrame, second}));

    KinestripReader reader;
    ASSERT_TRUE(reader.Open(path));
    FrameHeader header;
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);
    // The first block is passed over without being read.
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);
    // The offset is where the current record's header starts, 24 + 16 = 40, not the position
    // reached after reading it.
    EXPECT_EQ(reader.RecordOffset(), 40u);
    Bytes block(header.imageSize);
    ASSERT_TRUE(reader.ReadBlock(block));
    EXPECT_EQ(block, Bytes(second.begin() + 24, second.end()));
    EXPECT_EQ(reader.NextHeader(header), KinestripReader::Step::End);
}

// A record start noted in one pass is where a later reader of the file
// goes on from; a start the file no longer reaches (it shrank since) is its
// end, not a read past it.
TEST(KinestripReader, ResumesAtARecordStartFoundBefore) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    Bytes last = HandMadeRecord(3, 1, 12, 12);
    for (std::uint8_t i = 0; i < 12; ++i) last[24 + i] = std::uint8_t(0xa0 + i);
    WriteFileBytes(path, Join({kBig, kFrame, last}));
    const std::vector<std::uint64_t> starts = IndexStrip(path, {.startsKept = 3}).starts;
    ASSERT_EQ(starts, (std::vector<std::uint64_t>{0, kBig.size(), kBig.size() + kFrame.size()}));

    KinestripReader reader;
    ASSERT_TRUE(reader.Open(path));
    FrameHeader header;
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);  // a block left pending
    reader.ResumeAt(starts[2]);
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);
    EXPECT_EQ(reader.RecordOffset(), starts[2]);
    EXPECT_EQ(header.width, 3);
    Bytes block(header.imageSize);
    ASSERT_TRUE(reader.ReadBlock(block));
    EXPECT_EQ(block, Bytes(last.begin() + 24, last.end()));
    EXPECT_EQ(reader.NextHeader(header), KinestripReader::Step::End);

    ASSERT_EQ(::truncate(path.c_str(), off_t(kBig.size())), 0);
    ASSERT_TRUE(reader.Open(path));
    reader.ResumeAt(starts[2]);
    EXPECT_EQ(reader.NextHeader(header), KinestripReader::Step::End);
    EXPECT_EQ(reader.RecordOffset(), kBig.size());
}

// A walk over many records of one size takes their headers from reads made
// ahead on other threads at the size the file had when opened; a file cut
// since ends the walk where it was cut, as a walk read one by one would.
TEST(KinestripReader, AFileCutAfterItWasOpenedEndsTheWalkAtTheCut) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    const FrameHeader frame = kinestrip::MakeFrameHeader(35, 39);  // too big for a window of four
    const auto encoded = kinestrip::EncodeFrameHeader(frame);
    constexpr std::uint64_t kRecords = 3000, kKept = 1700;
    const std::uint64_t stride = encoded.size() + frame.imageSize;
    {
        int error = 0;
        const int file = file::OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, error, 0644);
        ASSERT_GE(file, 0) << error;
        for (std::uint64_t i = 0; i < kRecords; ++i) ASSERT_EQ(file::WriteAllAt(file, i * stride, encoded), 0);
        ASSERT_EQ(::ftruncate(file, off_t(kRecords * stride)), 0);
        ASSERT_EQ(::close(file), 0);
    }
    KinestripReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(::truncate(path.c_str(), off_t(kKept * stride + 10)), 0);
    FrameHeader header;
    std::uint64_t records = 0;
    KinestripReader::Step step;
    while ((step = reader.NextHeader(header)) == KinestripReader::Step::Record) {
        EXPECT_EQ(header.imageSize, frame.imageSize);
        ++records;
    }
    EXPECT_EQ(step, KinestripReader::Step::CutShort);
    EXPECT_EQ(records, kKept);
    EXPECT_EQ(reader.RecordOffset(), kKept * stride);
}

TEST(KinestripReader, FifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir / "fifo.ks";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // ends the test program should the open wait
    KinestripReader reader;
    EXPECT_FALSE(reader.Open(fifo));
    EXPECT_EQ(reader.Error(), "cannot open: not a regular file");
    EXPECT_EQ(IndexStrip(fifo).error, "cannot open: not a regular file");
    ::alarm(0);
}

TEST(KinestripReader, FolderIsRefused) {
    TempDir dir;
    KinestripReader reader;
    // On Linux a folder can be opened for reading, so a successful open alone doesn't prove there
    // is a file to read.
    EXPECT_FALSE(reader.Open(dir.Path().string()));
    EXPECT_EQ(reader.Error(), "cannot open: is a directory");
}

TEST(KinestripReader, MissingFileSaysWhy) {
    KinestripReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/strip.ks"));
    EXPECT_NE(reader.Error().find("no such file"), std::string::npos) << reader.Error();
}

TEST(AllocZeroed, GivesZeroedBlocksAndAValidEmptyOne) {
    // A request for zero bytes still gives a block that isn't null and has to be freed, so null is
    // no sign of an empty request.
    std::uint8_t* empty = AllocZeroed(0);
    EXPECT_NE(empty, nullptr);
    FreeBuffer(empty);
    std::uint8_t* block = AllocZeroed(4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::count(block, block + 4096, 0), 4096);
    FreeBuffer(block);
}

}  // namespace
