/*
 * Checks that a new file appears under its name complete or not at all, by path and inside a
 * folder opened beforehand. The parameterised tests run once for each set of file system features,
 * so that the fallbacks for missing features are held to the same results as the full set. Each
 * works in a temporary folder of its own and counts the entries at the end, which shows a scratch
 * file left behind. The plain tests after them cover the error given for a bad path and the
 * refusal to read what is not a regular file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "support/TempDir.h"

using file::ErrorText;
using file::ExistingFile;
using file::FileSystemFeatures;
using file::OpenFolderForNewFiles;
using file::OpenRegularFile;
using file::PosixFile;
using file::WriteAll;
using file::WriteNewFile;
using file::WriteNewFileIn;

namespace {

// Counts hidden names as well, since the iterator skips only "." and "..". A link counts as one
// entry, whatever it points to.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// One parameter of the suite: the features WriteNewFile may use, whatever the real file system
// under the test offers.
struct Features {
    const char* name;
    FileSystemFeatures features;
    // GoogleTest finds this by argument-dependent lookup and prints the name in a failure instead
    // of the bytes of the struct.
    friend void PrintTo(const Features& f, std::ostream* out) { *out << f.name; }
};

class EveryFileSystem : public ::testing::TestWithParam<Features> {
protected:
    // Writes bytes through WriteNewFile with the features under test. A failAfterWriting other
    // than 0 is returned once the bytes are in the file, so the failure comes when there is
    // already something to clean up.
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
    // How often the fill was called, which tells a name refused beforehand from one refused after
    // the work.
    int m_fills = 0;
};

TEST_P(EveryFileSystem, KeepNeverReplacesAndWritesNothingForATakenName) {
    TempDir dir;
    const std::string path = dir / "new";
    ASSERT_EQ(Write(path, ExistingFile::Keep, {1, 2, 3}), 0);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // The first write has called the fill, so the count starts again for the refused one.
    m_fills = 0;
    EXPECT_EQ(Write(path, ExistingFile::Keep, {9}), EEXIST);
    EXPECT_EQ(m_fills, 0) << "a taken name was written for nothing";
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "a scratch file was left behind";
}

TEST_P(EveryFileSystem, AFailedFillLeavesNothingNewAndTheOldFileAsItWas) {
    TempDir dir;
    const std::string fresh = dir / "fresh", old = dir / "old";
    // The name is free and two bytes are written before the fill reports ENOSPC. The caller gets
    // that same error and no file.
    EXPECT_EQ(Write(fresh, ExistingFile::Keep, {1, 2}, ENOSPC), ENOSPC);
    EXPECT_FALSE(FileExists(fresh));
    WriteFileBytes(old, {7, 7, 7});
    EXPECT_EQ(Write(old, ExistingFile::Replace, {1, 2}, ENOSPC), ENOSPC);
    EXPECT_EQ(ReadFileBytes(old), (std::vector<std::uint8_t>{7, 7, 7}));
    // The one entry is "old", since "fresh" was never given its name.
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

TEST_P(EveryFileSystem, InAFolderOpenedOnceKeepRefusesATakenNameAndLeavesItAsItWas) {
    TempDir dir;
    int error = 0;
    const PosixFile folder = OpenFolderForNewFiles(dir.Path().string(), error);
    ASSERT_TRUE(folder.IsOpen()) << ErrorText(error);
    // Names are relative to the open folder, so a series of files needs its path resolved just
    // once.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return WriteNewFileIn(
            folder, name, 0644, ExistingFile::Keep, [&](int descriptor) { return WriteAll(descriptor, bytes); },
            GetParam().features);
    };
    ASSERT_EQ(write("a", {1, 2, 3}), 0);
    ASSERT_EQ(write("b", {4}), 0);
    EXPECT_EQ(ReadFileBytes(dir / "a"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadFileBytes(dir / "b"), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(write("a", {9}), EEXIST);
    EXPECT_EQ(ReadFileBytes(dir / "a"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The link's target does not exist, so a test that follows links would call the name free. The
    // link itself takes the name, and Keep must answer EEXIST.
    std::filesystem::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_EQ(write("link", {9}), EEXIST);
    EXPECT_FALSE(FileExists(dir / "nowhere")) << "written through the link";
    // The three are a, b and the link.
    EXPECT_EQ(EntriesIn(dir.Path()), 3u) << "a scratch file was left behind";
}

TEST_P(EveryFileSystem, AFolderRemovedAfterItWasOpenedGetsNothing) {
    TempDir dir;
    const std::filesystem::path gone = dir.Path() / "gone";
    std::filesystem::create_directory(gone);
    int error = 0;
    const PosixFile folder = OpenFolderForNewFiles(gone.string(), error);
    ASSERT_TRUE(folder.IsOpen()) << ErrorText(error);
    // The descriptor stays open after the folder is gone, but Linux creates nothing in a removed
    // folder and answers ENOENT.
    std::filesystem::remove(gone);
    EXPECT_EQ(WriteNewFileIn(
                  folder, "new", 0644, ExistingFile::Keep, [](int descriptor) { return WriteAll(descriptor, {}); },
                  GetParam().features),
              ENOENT);
    EXPECT_EQ(EntriesIn(dir.Path()), 0u);
}

// Each set after the first turns off one feature or, in the last, all three, down to a file system
// with neither unnamed files nor hard links. The names become part of the test names, where
// GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    FileSystems, EveryFileSystem,
    ::testing::Values(Features{"Everything", {}}, Features{"NoUnnamedFiles", {.unnamedFiles = false}},
                      Features{"NoWayToNameAnUnnamedFile", {.namingUnnamed = false}},
                      Features{"LikeFat", {.unnamedFiles = false, .namingUnnamed = false, .hardLinks = false}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WriteNewFile, AMissingFolderOrADanglingLinkIsNamedAsSuch) {
    TempDir dir;
    auto fill = [](int) { return 0; };
    // A folder that is absent and a file standing where a folder should be give different errors,
    // and the caller must be able to tell them apart.
    EXPECT_EQ(WriteNewFile(dir / "missing/new", 0644, ExistingFile::Keep, fill), ENOENT);
    WriteFileBytes(dir / "file", {1});
    EXPECT_EQ(WriteNewFile(dir / "file/new", 0644, ExistingFile::Keep, fill), ENOTDIR);
    std::filesystem::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_EQ(WriteNewFile(dir / "link", 0644, ExistingFile::Keep, fill), EEXIST);
    EXPECT_FALSE(FileExists(dir / "nowhere")) << "written through the link";
    int error = 0;
    EXPECT_FALSE(OpenFolderForNewFiles(dir / "missing", error).IsOpen());
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(OpenFolderForNewFiles(dir / "file", error).IsOpen());
    EXPECT_EQ(error, ENOTDIR);
}

TEST(OpenRegularFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    // Opening a FIFO for reading normally blocks until a writer comes. None ever does here, so an
    // opening that waited would hang the test rather than fail it.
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
