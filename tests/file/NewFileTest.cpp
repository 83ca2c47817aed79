#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "support/TempDir.h"

namespace {

std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

struct Features {
    const char* name;
    FileSystemFeatures features;
    friend void PrintTo(const Features& f, std::ostream* out) { *out << f.name; }
};

class EveryFileSystem : public ::testing::TestWithParam<Features> {
protected:
    int Write(const std::string& path, ExistingFile existing, const std::vector<std::uint8_t>& bytes,
              int failAfterWriting = 0) {
        return WriteNewFile(
            path, 0644, existing,
            [&](int descriptor) {
                ++m_fills;
                if (int error = WriteAll(descriptor, bytes)) return error;
                return failAfterWriting;
            },
            GetParam().features);
    }
    int m_fills = 0;
};

TEST_P(EveryFileSystem, KeepNeverReplacesAndWritesNothingForATakenName) {
    TempDir dir;
    const std::string path = dir / "new";
    ASSERT_EQ(Write(path, ExistingFile::Keep, {1, 2, 3}), 0);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    m_fills = 0;
    EXPECT_EQ(Write(path, ExistingFile::Keep, {9}), EEXIST);
    EXPECT_EQ(m_fills, 0) << "a taken name was written for nothing";
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "a scratch file was left behind";
}

TEST_P(EveryFileSystem, AFailedFillLeavesNothingNewAndTheOldFileAsItWas) {
    TempDir dir;
    const std::string fresh = dir / "fresh", old = dir / "old";
    EXPECT_EQ(Write(fresh, ExistingFile::Keep, {1, 2}, ENOSPC), ENOSPC);
    EXPECT_FALSE(FileExists(fresh));
    WriteFileBytes(old, {7, 7, 7});
    EXPECT_EQ(Write(old, ExistingFile::Replace, {1, 2}, ENOSPC), ENOSPC);
    EXPECT_EQ(ReadFileBytes(old), (std::vector<std::uint8_t>{7, 7, 7}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "a scratch file was left behind";
}

TEST_P(EveryFileSystem, ReplacePutsTheWholeNewFileInPlace) {
    TempDir dir;
    const std::string path = dir / "strip";
    WriteFileBytes(path, {7, 7, 7});
    ASSERT_EQ(Write(path, ExistingFile::Replace, {4, 5}), 0);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, EveryFileSystem,
    ::testing::Values(Features{"Everything", {}}, Features{"NoUnnamedFiles", {.unnamedFiles = false}},
                      Features{"NoWayToNameAnUnnamedFile", {.namingUnnamed = false}},
                      Features{"LikeFat", {.unnamedFiles = false, .namingUnnamed = false, .hardLinks = false}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WriteNewFile, AMissingFolderOrADanglingLinkIsNamedAsSuch) {
    TempDir dir;
    auto fill = [](int) { return 0; };
    EXPECT_EQ(WriteNewFile(dir / "missing/new", 0644, ExistingFile::Keep, fill), ENOENT);
    WriteFileBytes(dir / "file", {1});
    EXPECT_EQ(WriteNewFile(dir / "file/new", 0644, ExistingFile::Keep, fill), ENOTDIR);
    std::filesystem::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_EQ(WriteNewFile(dir / "link", 0644, ExistingFile::Keep, fill), EEXIST);
    EXPECT_FALSE(FileExists(dir / "nowhere")) << "written through the link";
}

TEST(OpenRegularFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int error = 0;
    EXPECT_FALSE(PosixFile::OpenForReading(fifo, error).IsOpen());
    EXPECT_EQ(ErrorText(error), "not a regular file");
    EXPECT_FALSE(PosixFile::OpenForReading(dir.Path().string(), error).IsOpen());
    EXPECT_EQ(error, EISDIR);
    EXPECT_FALSE(PosixFile::OpenForReading(dir / "absent", error).IsOpen());
    EXPECT_EQ(ErrorText(error), "no such file or directory");
}

}  // namespace
