/*
 * Checks how a folder path gets its separator and how four source files are copied into a model
 * folder under fixed names. The copying tests write the sources into a temporary folder, run the
 * copy, then compare the returned failures with what is on disk. An empty result means that all
 * four copies were made, and a failure carries its destination path and the reason.
 */
#include "model/ModelFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

TEST(FolderPrefix, GivesTheFolderItsSeparatorOnce) {
    EXPECT_EQ(FolderPrefix("/models/hero"), "/models/hero/");
    EXPECT_EQ(FolderPrefix("/models/hero/"), "/models/hero/");
    EXPECT_EQ(FolderPrefix("/"), "/");
}

// Four sources in a folder of their own.
ModelSources WriteSources(const TempDir& dir) {
    std::filesystem::create_directory(dir.Path() / "sources");
    const ModelSources sources{dir / "sources/j.wav", dir / "sources/m.wav", dir / "sources/j.ks",
                               dir / "sources/m.ks"};
    // Each file has its own length and byte value, so a source copied to the wrong name shows up.
    WriteFileBytes(sources.jumpSound, {1});
    WriteFileBytes(sources.moveSound, {2, 2});
    WriteFileBytes(sources.jumpFrames, {3, 3, 3});
    WriteFileBytes(sources.moveFrames, {4, 4, 4, 4});
    return sources;
}

TEST(MakeModelFolder, MakesTheFourFilesUnderTheirFixedNames) {
    TempDir dir;
    const ModelSources sources = WriteSources(dir);
    std::filesystem::create_directory(dir.Path() / "hero");
    EXPECT_TRUE(MakeModelFolder(dir / "hero", sources).empty());
    EXPECT_EQ(ReadFileBytes(dir / "hero/jump.wav"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ReadFileBytes(dir / "hero/move.wav"), std::vector<std::uint8_t>(2, 2));
    EXPECT_EQ(ReadFileBytes(dir / "hero/jump.ks"), std::vector<std::uint8_t>(3, 3));
    EXPECT_EQ(ReadFileBytes(dir / "hero/move.ks"), std::vector<std::uint8_t>(4, 4));
}

TEST(MakeModelFolder, EmptyFolderIsNoFolderAndCopiesNothingHere) {
    TempDir dir;
    const ModelSources sources = WriteSources(dir);
    const std::filesystem::path before = std::filesystem::current_path();
    // Working inside the temporary folder makes an empty folder name, if taken as the current one,
    // leave its copies where the loop below looks.
    std::filesystem::current_path(dir.Path());
    const std::vector<ModelFileFailure> failures = MakeModelFolder("", sources);
    // The working folder belongs to the whole process, so it goes back before the ASSERT, which
    // may leave the test early.
    std::filesystem::current_path(before);
    ASSERT_EQ(failures.size(), 4u);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].destination, kModelFileNames[i]);
        EXPECT_EQ(failures[i].reason, "folder not found");
        EXPECT_FALSE(FileExists(dir / kModelFileNames[i])) << "copied into the current folder";
    }
}

TEST(MakeModelFolder, FifoSourceIsNamedAndTheOthersAreMade) {
    TempDir dir;
    ModelSources sources = WriteSources(dir);
    sources.moveSound = dir / "sources/fifo";
    // Opening a FIFO to read normally blocks until a writer comes, so the refusal has to come
    // without such an open.
    ASSERT_EQ(::mkfifo(sources.moveSound.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "hero");
    const std::vector<ModelFileFailure> failures = MakeModelFolder(dir / "hero", sources);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].destination, dir / "hero/move.wav");
    EXPECT_EQ(failures[0].reason, "source is not a regular file");
    EXPECT_TRUE(FileExists(dir / "hero/jump.wav"));
    EXPECT_TRUE(FileExists(dir / "hero/move.ks"));
}

}  // namespace
