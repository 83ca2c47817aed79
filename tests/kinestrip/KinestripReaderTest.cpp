#include "kinestrip/KinestripReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kinestrip/Memory.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Record(std::int32_t width, std::int32_t height, std::uint32_t imageSize, std::size_t blockBytes) {
    FrameHeader header = MakeFrameHeader(width, height);
    header.imageSize = imageSize;
    const auto encoded = EncodeFrameHeader(header);
    Bytes record(encoded.size() + blockBytes, 0x77);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    return record;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct FileCase {
    const char* name;
    Bytes content;
    std::size_t records;
    bool cutShort;
    std::size_t firstDifferent;  // FirstDifferentSize()
    friend void PrintTo(const FileCase& file, std::ostream* out) { *out << file.name; }
};

class Summary : public ::testing::TestWithParam<FileCase> {};

TEST_P(Summary, CountsWholeRecordsAndNamesTheBreak) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    WriteFileBytes(path, GetParam().content);
    const KinestripSummary summary = SummariseKinestrip(path);
    ASSERT_TRUE(summary.Readable()) << summary.error;
    EXPECT_EQ(summary.records.size(), GetParam().records);
    EXPECT_EQ(summary.cutShort, GetParam().cutShort);
    EXPECT_EQ(summary.FirstDifferentSize(), GetParam().firstDifferent);
    EXPECT_EQ(summary.fileSize, GetParam().content.size());
}

const Bytes kFrame = Record(2, 2, 16, 16);

INSTANTIATE_TEST_SUITE_P(
    Files, Summary,
    ::testing::Values(
        FileCase{"Empty", {}, 0, false, 0},
        FileCase{"ThreeRecords", Join({kFrame, kFrame, kFrame}), 3, false, 3},
        FileCase{"HeaderCutShort", Join({kFrame, Bytes(10, 1)}), 1, true, 1},
        FileCase{"ThirdBlockCutShort", Join({kFrame, kFrame, Record(2, 2, 16, 9)}), 2, true, 2},
        // A damaged size field asking for 4 GiB is caught before anything is read.
        FileCase{"HugeBlockAnnounced", Join({kFrame, Record(2, 2, 0xFFFFFFF0u, 4)}), 1, true, 1},
        FileCase{"DifferentSizes", Join({kFrame, Record(3, 1, 12, 12), kFrame}), 3, false, 1},
        FileCase{"HeaderOnlyRecords", Join({Record(2, 2, 0, 0), Record(2, 2, 0, 0)}), 2, false, 2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(KinestripReader, ReadsBlocksInOrder) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    Bytes second = Record(2, 2, 16, 16);
    for (std::uint8_t i = 0; i < 16; ++i) second[24 + i] = i;
    WriteFileBytes(path, Join({kFrame, second}));

    KinestripReader reader;
    ASSERT_TRUE(reader.Open(path));
    FrameHeader header;
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);
    // The first block is passed over without being read.
    ASSERT_EQ(reader.NextHeader(header), KinestripReader::Step::Record);
    EXPECT_EQ(reader.RecordOffset(), 40u);
    Bytes block(header.imageSize);
    ASSERT_TRUE(reader.ReadBlock(block));
    EXPECT_EQ(block, Bytes(second.begin() + 24, second.end()));
    EXPECT_EQ(reader.NextHeader(header), KinestripReader::Step::End);
}

TEST(KinestripReader, FifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir / "fifo.ks";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // ends the test program should the open wait
    KinestripReader reader;
    EXPECT_FALSE(reader.Open(fifo));
    EXPECT_EQ(reader.Error(), "cannot open: not a regular file");
    EXPECT_EQ(SummariseKinestrip(fifo).error, "cannot open: not a regular file");
    ::alarm(0);
}

TEST(KinestripReader, FolderIsRefused) {
    TempDir dir;
    KinestripReader reader;
    EXPECT_FALSE(reader.Open(dir.Path().string()));
    EXPECT_EQ(reader.Error(), "cannot open: is a directory");
}

TEST(KinestripReader, MissingFileSaysWhy) {
    KinestripReader reader;
    EXPECT_FALSE(reader.Open("/nonexistent/strip.ks"));
    EXPECT_NE(reader.Error().find("no such file"), std::string::npos) << reader.Error();
}

TEST(AllocZeroed, GivesZeroedBlocksAndAValidEmptyOne) {
    std::uint8_t* empty = AllocZeroed(0);
    EXPECT_NE(empty, nullptr);
    FreeBuffer(empty);
    std::uint8_t* block = AllocZeroed(4096);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::count(block, block + 4096, 0), 4096);
    FreeBuffer(block);
}

}  // namespace
