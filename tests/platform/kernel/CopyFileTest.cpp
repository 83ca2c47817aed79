/*
 * Checks CopyFile on real files in temporary folders, first through the public call and then
 * through CopyFileBy with chosen file system features turned off. Sources hold repeatable
 * pseudo-random bytes, so a destination is compared with bytes generated afresh from the same size
 * and seed, not with the source file. Refused copies are judged by their error code and by what is
 * left on disk: several tests count the folder's entries to catch a scratch or partial file. The
 * full disk and FIFO cases run their copy inside InChildProcess, whose body returns true when the
 * copy failed as expected.
 */
#include "platform/kernel/kernel32.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/kernel/CopyFileRoutes.h"
#include "support/Limits.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"

using file::FileSystemFeatures;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A linear congruential generator, so the same size and seed give the same bytes again. Bits 16 to
// 23 of the state are used because the lowest bits of such a generator repeat after a few steps.
// Seed 1 begins with state 1103527590, hence byte 198, while seed 2 begins with byte 140; a file
// can thus be traced to its source. The unsigned state wraps at 32 bits by design.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    std::uint32_t state = seed;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = std::uint8_t(state >> 16);
    }
    return bytes;
}

// Counts direct children, files and folders alike, without descending. The {} is the end iterator,
// so an empty folder gives 0.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(CopyFile, CopiesEveryByteAndTheRights) {
    TempDir dir;
    // An empty file, a single byte, one byte past 4096 and 3 MiB. The size is part of the
    // destination's name, so each round finds that name free although failIfExists is TRUE.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4097), std::size_t(3) << 20}) {
        const std::string from = dir / "from", to = dir / ("to" + std::to_string(size));
        WriteFileBytes(from, Pattern(size, 7));
        ::chmod(from.c_str(), 0640);
        ASSERT_TRUE(CopyFile(from.c_str(), to.c_str(), TRUE)) << DescribeError(GetLastError());
        EXPECT_EQ(ReadFileBytes(to), Pattern(size, 7)) << size;
        struct stat info {};
        ::stat(to.c_str(), &info);
        // The mask drops the file type bits that st_mode also carries. 0640 is not the 0644 a new
        // file gets under the usual umask 022, so the rights must have come from the source.
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
}

TEST(CopyFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const std::string from = dir / "from", to = dir / "to";
    WriteFileBytes(from, Pattern(100, 1));
    // The old file differs from the source in both length and seed, so a replacement, a truncation
    // or a partial overwrite would each show in the comparison below.
    WriteFileBytes(to, Pattern(50, 2));
    EXPECT_FALSE(CopyFile(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(DescribeError(GetLastError()), "already exists, kept unchanged");
    EXPECT_EQ(ReadFileBytes(to), Pattern(50, 2));
    EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "a scratch file was left behind";

    // Replacing, when asked, swaps the whole file in at once.
    EXPECT_TRUE(CopyFile(from.c_str(), to.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(to), Pattern(100, 1));
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
}

// Two copies of different sources race for one name, round after round:
// exactly one wins each time, and the file holds only the winner's bytes.
template <typename Copy>
void ExpectRacingCopiesMakeOneFile(const TempDir& dir, std::size_t size, int rounds, Copy copy) {
    const std::string first = dir / "first", second = dir / "second", to = dir / "to";
    WriteFileBytes(first, Pattern(size, 1));
    WriteFileBytes(second, Pattern(size, 2));
    for (int round = 0; round < rounds; ++round) {
        // Frees the name the last round's winner took. In the first round nothing is there, and
        // remove then just returns false.
        std::filesystem::remove(to);
        // A starting gate: both threads spin on it, so neither copy gets ahead by the time it
        // takes to create the other thread.
        std::atomic<int> go{0};
        // Each result is written by one thread and read here after both joins, so plain variables
        // are enough.
        BOOL a = FALSE, b = FALSE;
        std::thread one([&] {
            while (!go) {}
            a = copy(first, to);
        });
        std::thread two([&] {
            while (!go) {}
            b = copy(second, to);
        });
        go = 1;
        one.join();
        two.join();
        // With success reported as 1, the sum counts the winners: 0 means both were refused, 2
        // means both claim to have made the file.
        ASSERT_EQ(a + b, 1) << "round " << round;
        EXPECT_EQ(ReadFileBytes(to), Pattern(size, a ? 1 : 2)) << "the file mixes both sources";
    }
}

TEST(CopyFile, RacingCopiesToOneNameMakeExactlyOneFile) {
    TempDir dir;
    ExpectRacingCopiesMakeOneFile(dir, 1 << 20, 20, [](const std::string& from, const std::string& to) {
        return CopyFile(from.c_str(), to.c_str(), TRUE);
    });
}

// One refused copy: the paths to try and the error expected. PrintTo makes a failing case show its
// name instead of the raw bytes of the struct.
struct Failure {
    const char* name;
    std::string from, to;  // relative to the test's folder; "" stays empty
    DWORD error;
    friend void PrintTo(const Failure& f, std::ostream* out) { *out << f.name; }
};

class Refused : public ::testing::TestWithParam<Failure> {};

TEST_P(Refused, SaysWhyAndLeavesNothingBehind) {
    TempDir dir;
    WriteFileBytes(dir / "source", Pattern(10, 3));
    // The folder serves twice: as a source that is not a file, and as a valid place for the copy
    // when only the source is wrong.
    std::filesystem::create_directory(dir.Path() / "folder");
    const Failure& failure = GetParam();
    // An empty path is passed on as it is, since joining it to the temporary folder would name
    // that folder instead.
    const std::string from = failure.from.empty() ? "" : dir / failure.from;
    const std::string to = failure.to.empty() ? "" : dir / failure.to;
    EXPECT_FALSE(CopyFile(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), failure.error) << DescribeError(GetLastError());
    // The two entries are the source and the folder made above. The folder is counted separately
    // because several cases aim their copy into it.
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);
    EXPECT_EQ(EntriesIn(dir.Path() / "folder"), 0u);
}

// FolderIsAFile and SourceUnderAFile both lead through a regular file, yet expect different
// errors: a wrong destination path is ERROR_PATH_NOT_FOUND, a wrong source path
// ERROR_FILE_NOT_FOUND. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(Cases, Refused,
                         ::testing::Values(Failure{"MissingSource", "nothing", "folder/copy", ERROR_FILE_NOT_FOUND},
                                           Failure{"EmptySource", "", "folder/copy", ERROR_FILE_NOT_FOUND},
                                           Failure{"SourceIsAFolder", "folder", "copy", ERROR_DIRECTORY},
                                           Failure{"MissingFolder", "source", "no/such/copy", ERROR_PATH_NOT_FOUND},
                                           Failure{"FolderIsAFile", "source", "source/copy", ERROR_PATH_NOT_FOUND},
                                           // A missing source is "source not found" however its path is wrong.
                                           Failure{"SourceUnderAFile", "source/x", "folder/copy",
                                                   ERROR_FILE_NOT_FOUND}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CopyFile, FullDiskLeavesNoPartialCopy) {
    TempDir dir;
    const std::string from = dir / "from";
    WriteFileBytes(from, Pattern(1 << 20, 4));
    // The copy gets a folder of its own, so a clean failure is simply zero entries there.
    std::filesystem::create_directory(dir.Path() / "out");
    const std::string to = dir / "out/to";
    InChildProcess([&] {
        // The 1 MiB source is written before the limit of 4096 applies, so the copy is what runs
        // into it, partway through.
        const FileSizeLimit bound(4096);
        return !CopyFile(from.c_str(), to.c_str(), TRUE) &&
               GetLastError() == ERROR_DISK_FULL;  // as a full disk fails it
    });
    EXPECT_EQ(EntriesIn(dir.Path() / "out"), 0u) << "a partial copy was left behind";
}

TEST(CopyFile, ReadOnlyFolderIsRefusedWithNothingLeft) {
    TempDir dir;
    const std::string from = dir / "from";
    WriteFileBytes(from, Pattern(10, 6));
    const ReadOnlyFolder locked(dir / "locked");
    if (!locked.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    EXPECT_FALSE(CopyFile(from.c_str(), (locked.Path() + "/to").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(EntriesIn(locked.Path()), 0u);
}

TEST(CopyFile, UnreadableSourceIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TempDir dir;
    const std::string from = dir / "from";
    WriteFileBytes(from, Pattern(10, 5));
    ::chmod(from.c_str(), 0);
    EXPECT_FALSE(CopyFile(from.c_str(), (dir / "to").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FileExists(dir / "to"));
}

TEST(CopyFile, FifoSourceIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir / "fifo", to = dir / "to";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer opens it, and none does here. The
    // copy has to find out the file type without waiting.
    InChildProcess([&] {
        return !CopyFile(fifo.c_str(), to.c_str(), TRUE) && GetLastError() == ERROR_BAD_FILE_TYPE &&
               DescribeError(GetLastError()) == "source is not a regular file";
    });
    EXPECT_FALSE(FileExists(to));
}

TEST(CopyFile, DeviceSourceIsRefused) {
    TempDir dir;
    const std::string to = dir / "to";
    // Reading /dev/zero never reaches an end, so the refusal has to come from the file's type and
    // not from its contents.
    EXPECT_FALSE(CopyFile("/dev/zero", to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_BAD_FILE_TYPE);
    EXPECT_FALSE(FileExists(to));
}

TEST(CopyFile, DanglingLinkAtTheDestinationIsAnExistingName) {
    TempDir dir;
    const std::string from = dir / "from", to = dir / "to", target = dir / "target";
    WriteFileBytes(from, Pattern(10, 8));
    // The link's target does not exist. A check that follows links would take the name for free,
    // and a plain create would then make the target.
    ASSERT_EQ(::symlink(target.c_str(), to.c_str()), 0);
    EXPECT_FALSE(CopyFile(from.c_str(), to.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(FileExists(target)) << "the copy was written through the link";
}

// Every route a file system may leave us: each copies exactly, never
// replaces, leaves no scratch file and lets only one of two racing copies win.
struct Routes {
    const char* name;
    FileSystemFeatures routes;
    friend void PrintTo(const Routes& r, std::ostream* out) { *out << r.name; }
};

// Runs the same tests once for each set of features, which Copy hands to CopyFileBy along with the
// paths.
class EveryRoute : public ::testing::TestWithParam<Routes> {
protected:
    BOOL Copy(const std::string& from, const std::string& to, BOOL failIfExists) {
        return platform::kernel::CopyFileBy(GetParam().routes, from.c_str(), to.c_str(), failIfExists);
    }
};

TEST_P(EveryRoute, CopiesExactlyAndNeverReplaces) {
    TempDir dir;
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(3) << 20}) {
        const std::string from = dir / "from", to = dir / ("to" + std::to_string(size));
        WriteFileBytes(from, Pattern(size, 9));
        ASSERT_TRUE(Copy(from, to, TRUE)) << DescribeError(GetLastError());
        EXPECT_EQ(ReadFileBytes(to), Pattern(size, 9)) << size;
        // The source is now five bytes longer and of another seed, so an unwanted replacement
        // shows even for the empty file.
        WriteFileBytes(from, Pattern(size + 5, 10));
        EXPECT_FALSE(Copy(from, to, TRUE));
        EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
        EXPECT_EQ(ReadFileBytes(to), Pattern(size, 9)) << "an existing file was replaced";
        EXPECT_TRUE(Copy(from, to, FALSE)) << DescribeError(GetLastError());
        EXPECT_EQ(ReadFileBytes(to), Pattern(size + 5, 10));
        // Removing the copy leaves the source as the one entry expected after the loop.
        std::filesystem::remove(to);
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "a scratch file was left behind";
}

TEST_P(EveryRoute, RacingCopiesMakeExactlyOneFile) {
    TempDir dir;
    ExpectRacingCopiesMakeOneFile(dir, 1 << 18, 10,
                                  [&](const std::string& from, const std::string& to) { return Copy(from, to, TRUE); });
    // Both sources and the single winner; a loser's scratch file would make a fourth.
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

TEST_P(EveryRoute, FullDiskLeavesNoPartialCopy) {
    TempDir dir;
    const std::string from = dir / "from";
    WriteFileBytes(from, Pattern(1 << 20, 4));
    std::filesystem::create_directory(dir.Path() / "out");
    const std::string to = dir / "out/to";
    InChildProcess([&] {
        const FileSizeLimit bound(4096);
        return !Copy(from, to, TRUE) && GetLastError() == ERROR_DISK_FULL;  // as a full disk fails it
    });
    EXPECT_EQ(EntriesIn(dir.Path() / "out"), 0u) << "a partial copy was left behind";
}

// An empty {} keeps the defaults of FileSystemFeatures, and each designated initializer changes
// just the flags it names. NoHardLinks therefore still has unnamedFiles at its default, while
// LikeFat turns off all three.
INSTANTIATE_TEST_SUITE_P(FileSystems, EveryRoute,
                         ::testing::Values(Routes{"Everything", {}}, Routes{"NoUnnamedFiles", {.unnamedFiles = false}},
                                           Routes{"NoWayToNameAnUnnamedFile", {.namingUnnamed = false}},
                                           Routes{"NoHardLinks", {.namingUnnamed = false, .hardLinks = false}},
                                           Routes{"LikeFat",
                                                  {.unnamedFiles = false, .namingUnnamed = false, .hardLinks = false}}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
