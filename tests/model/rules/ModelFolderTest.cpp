/*
 * Tries the functions that fill a model folder on real files in a temporary directory.
 * MakeModelFolder copies the chosen sources to the folder's fixed names, goes on after a failure
 * and returns one entry for each file it could not provide. ModelFilesOf turns empty fields into
 * the folder's own files, ModelFilesInTheWay finds the existing files a copy would replace, and
 * HeldFilesText puts such a list into words. The UpdatingAModel tests start from a folder that
 * already holds all four files.
 */
#include "model/rules/ModelFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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
    // These names differ from the fixed ones, so a copy that kept its source's name would be
    // noticed.
    const ModelSources sources{dir / "sources/j.wav", dir / "sources/m.wav", dir / "sources/j.ks",
                               dir / "sources/m.ks"};
    // Each file has its own length and byte value, so two files swapped in the copying would show.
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
    // An empty folder put before a file name gives a path relative to the current folder. The test
    // steps into a directory of its own, where such a stray copy can be looked for and does no
    // harm.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const std::vector<ModelFileFailure> failures = MakeModelFolder("", sources);
    // The current folder belongs to the whole process, so it is set back before an ASSERT_ can
    // leave the test and before dir is destroyed.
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
    // Opening a FIFO for reading waits for a writer, so a copy that simply opened this source
    // would hang the test.
    ASSERT_EQ(::mkfifo(sources.moveSound.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "hero");
    const std::vector<ModelFileFailure> failures = MakeModelFolder(dir / "hero", sources);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].destination, dir / "hero/move.wav");
    EXPECT_EQ(failures[0].reason, "source is not a regular file");
    EXPECT_TRUE(FileExists(dir / "hero/jump.wav"));
    EXPECT_TRUE(FileExists(dir / "hero/move.ks"));
}

TEST(ModelFilesOf, AnEmptyFieldStandsForTheFolderOwnFile) {
    const ModelSources fields{"", "/sounds/run.wav", "", "/strips/walk.ks"};
    const ModelSources files = ModelFilesOf(fields, "/models/hero");
    EXPECT_EQ(files.jumpSound, "/models/hero/jump.wav");
    EXPECT_EQ(files.moveSound, "/sounds/run.wav");
    EXPECT_EQ(files.jumpFrames, "/models/hero/jump.ks");
    EXPECT_EQ(files.moveFrames, "/strips/walk.ks");
    // The field stays empty here; a bare jump.wav would mean a file in the current folder.
    EXPECT_EQ(ModelFilesOf(fields, "").jumpSound, "") << "no folder, no file";
}

TEST(HeldFilesText, NamesTheFolderByItsOwnNameAndListsTheFiles) {
    EXPECT_EQ(HeldFilesText("/models/hero/", {"move.ks"}), "hero already holds move.ks");
    EXPECT_EQ(HeldFilesText("/models/hero", {"move.ks", "jump.ks"}), "hero already holds move.ks and jump.ks");
    // Separators at the end do not count, even two of them. Only for the root, where no name would
    // be left, is the separator itself shown.
    EXPECT_EQ(HeldFilesText("hero//", {"move.ks", "jump.ks", "jump.wav"}),
              "hero already holds move.ks, jump.ks and jump.wav");
    EXPECT_EQ(HeldFilesText("/", {"move.ks"}), "/ already holds move.ks");
}

class UpdatingAModel : public ::testing::Test {
protected:
    void SetUp() override {
        sources = WriteSources(dir);
        std::filesystem::create_directory(dir.Path() / "hero");
        // All four get the same bytes, unlike those of any source, so a file left alone can be
        // told from a replaced one.
        for (const char* name : kModelFileNames) WriteFileBytes(hero + name, old);
    }

    TempDir dir;
    ModelSources sources;
    // Built from dir, so it must stay declared below it. The slash at the end lets file names be
    // added directly.
    std::string hero = dir / "hero/";
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
};

TEST_F(UpdatingAModel, OnlyChosenFilesOtherThanTheFolderOwnAreInTheWay) {
    EXPECT_EQ(ModelFilesInTheWay(hero, sources),
              (std::vector<std::string>{"move.ks", "jump.ks", "move.wav", "jump.wav"}));
    const ModelSources some{"", hero + "move.wav", "", sources.moveFrames};
    EXPECT_EQ(ModelFilesInTheWay(hero, some), std::vector<std::string>{"move.ks"})
        << "an empty field and the folder's own file replace nothing";
    std::filesystem::remove(hero + "move.ks");
    EXPECT_TRUE(ModelFilesInTheWay(hero, some).empty());
    EXPECT_TRUE(ModelFilesInTheWay("", sources).empty());
}

TEST_F(UpdatingAModel, KeepLeavesEveryFileAndNamesIt) {
    // Under Keep an existing file counts as a failure, so the caller learns of each one that was
    // left alone.
    const std::vector<ModelFileFailure> failures = MakeModelFolder(hero, sources, ExistingModelFile::Keep);
    ASSERT_EQ(failures.size(), 4u);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].destination, hero + kModelFileNames[i]);
        EXPECT_EQ(failures[i].reason, "already exists, kept unchanged");
        EXPECT_EQ(ReadFileBytes(hero + kModelFileNames[i]), old);
    }
}

TEST_F(UpdatingAModel, ReplacePutsANewFileInPlaceAndLeavesTheOldOneWhole) {
    // Another name of the old move strip: writing into the old file would change it too.
    ASSERT_EQ(::link((hero + "move.ks").c_str(), (dir / "old-move.ks").c_str()), 0);
    EXPECT_TRUE(MakeModelFolder(hero, sources, ExistingModelFile::Replace).empty());
    EXPECT_EQ(ReadFileBytes(hero + "move.ks"), std::vector<std::uint8_t>(4, 4));
    EXPECT_EQ(ReadFileBytes(hero + "jump.wav"), std::vector<std::uint8_t>{1});
    // The hard link still names the old file's data. Finding it unchanged shows that move.ks
    // became a new file and was not written over in place.
    EXPECT_EQ(ReadFileBytes(dir / "old-move.ks"), old);
}

TEST_F(UpdatingAModel, AReplaceThatFailsKeepsTheOldFileAndTheOthersAreReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "source is not a regular file"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "is a folder, not a file"},
        {"gone", [](const std::string&) {}, "source not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has replaced three of the files, so the old content is put back first.
        for (const char* name : kModelFileNames) WriteFileBytes(hero + name, old);
        ModelSources bad = sources;
        bad.jumpFrames = dir / (std::string("bad-") + c.name);
        c.make(bad.jumpFrames);
        const std::vector<ModelFileFailure> failures = MakeModelFolder(hero, bad, ExistingModelFile::Replace);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].destination, hero + "jump.ks");
        EXPECT_EQ(failures[0].reason, c.reason);
        EXPECT_EQ(ReadFileBytes(hero + "jump.ks"), old);
        EXPECT_EQ(ReadFileBytes(hero + "move.ks"), std::vector<std::uint8_t>(4, 4));
        // Counts the folder's entries: a fifth would be a partial copy not cleared away after the
        // failure.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "hero"), {}), 4)
            << "a copy left something behind";
    }
}

TEST_F(UpdatingAModel, AnEmptyFieldCopiesNothingAndNeedsTheFolderOwnFile) {
    const ModelSources some{"", "", "", sources.moveFrames};
    // Only move.ks is copied. The empty fields stand for the folder's own files, which are there
    // and stay as they are.
    EXPECT_TRUE(MakeModelFolder(hero, some, ExistingModelFile::Replace).empty());
    EXPECT_EQ(ReadFileBytes(hero + "jump.wav"), old);
    std::filesystem::remove(hero + "jump.wav");
    // The empty jump sound field now stands for a file that is gone, so even a copy with nothing
    // to do for it reports the failure, and no file is made in its place.
    const std::vector<ModelFileFailure> failures = MakeModelFolder(hero, some, ExistingModelFile::Replace);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].destination, hero + "jump.wav");
    EXPECT_EQ(failures[0].reason, "source not found");
    EXPECT_FALSE(FileExists(hero + "jump.wav"));
}

}  // namespace
