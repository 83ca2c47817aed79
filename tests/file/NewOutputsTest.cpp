// A command's outputs: refused before any work when they cannot be written
// or name an input or one another, and replaced together or not at all,
// with nothing hidden left beside them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file/NewOutputs.h"
#include "file/PosixFile.h"
#include "support/TempDir.h"

using file::FillNewFile;
using file::NewOutputs;
using file::OutputFailure;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sorted, because a folder is listed in no fixed order. Hidden names are included, so a scratch
// file would show up in the comparison.
std::vector<std::string> EntriesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A fill that writes the bytes and then returns failWith, so a failure leaves a fully written
// scratch file behind it. The bytes are moved into the function, which may outlive the call that
// made it.
FillNewFile Writing(Bytes bytes, int failWith = 0) {
    return [bytes = std::move(bytes), failWith](int descriptor) {
        if (int error = file::WriteAll(descriptor, bytes)) return error;
        return failWith;
    };
}

// One input and one old output stand ready for each test. The JSON output has a path but no file
// until a test makes one.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(input, {1, 2, 3});
        WriteFileBytes(png, {'o', 'l', 'd'});
    }
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration.
    TempDir dir;
    std::string input = dir / "in.ks";
    std::string png = dir / "out.png";
    std::string json = dir / "out.json";
};

TEST_F(Outputs, RefusedBeforeAnyWorkWhenTheyCannotBeWrittenOrNameAnInput) {
    // Link targets are relative to the folder the link lies in, not to the working directory, so
    // these reach the files of this test.
    ASSERT_EQ(::symlink("in.ks", (dir / "to-input").c_str()), 0);
    ASSERT_EQ(::symlink("out.png", (dir / "to-png").c_str()), 0);
    ASSERT_EQ(::symlink("gone.png", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // Where two outputs are the same file, the later one is refused and the message names the
    // earlier. Sameness goes by the file and not by the spelling: a link counts, and so does "./"
    // in a path whose file does not exist yet.
    const struct {
        std::vector<std::string> outputs;
        std::size_t refused;  // the index of the refused output
        std::string says;
    } cases[] = {
        {{input}, 0, "it is the file being read"},
        {{dir / "to-input"}, 0, "it is the file being read"},
        {{png, png}, 1, "it is also the output " + png},
        {{png, dir / "to-png"}, 1, "it is also the output " + png},
        {{json, dir / "./out.json"}, 1, "it is also the output " + json},
        {{dir / "dangling"}, 0, "it is a symbolic link to \"gone.png\", which does not exist"},
        {{png, dir / "fifo"}, 1, "not a regular file"},
        {{dir / "folder"}, 0, file::ErrorText(EISDIR)},
        {{dir / "folder/"}, 0, file::ErrorText(EISDIR)},
        {{png, dir / "missing/out.json"}, 1, file::ErrorText(ENOENT)},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so that no output of an earlier case is held against a
        // later one.
        NewOutputs outputs;
        const std::vector<std::string> inputs = {input};
        const OutputFailure failure = outputs.Check(c.outputs, inputs);
        EXPECT_EQ(failure.output, c.refused) << c.says;
        EXPECT_EQ(failure.reason, c.says);
    }
    // After all the refusals the old output and the input still hold what SetUp wrote.
    EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(ReadFileBytes(input), (Bytes{1, 2, 3}));
}

TEST_F(Outputs, APairIsReplacedTogetherOrNotAtAll) {
    // The umask can be read only by setting it, so it is set to 022 for a moment and put back at
    // once.
    const mode_t umask = ::umask(022);
    ::umask(umask);
    WriteFileBytes(json, {'{', '}'});
    const struct {
        const char* what;
        bool jsonExists;
        int firstFails, secondFails;
    } cases[] = {
        {"both replaced", true, 0, 0},
        {"both made, the second new", false, 0, 0},
        {"the first fails", true, ENOSPC, 0},
        {"the second fails over an old file", true, 0, ENOSPC},
        {"the second fails where there was none", false, 0, EFBIG},
    };
    // Both files are set up anew each time, since a case that succeeds replaces them. The mode
    // 0640 differs from the 0644 a new file would get under a umask of 022, so a mode that was not
    // carried over would show.
    for (const auto& c : cases) {
        WriteFileBytes(png, {'o', 'l', 'd'});
        if (c.jsonExists)
            WriteFileBytes(json, {'{', '}'});
        else
            std::filesystem::remove(json);
        ::chmod(png.c_str(), 0640);
        const std::vector<std::string> paths = {png, json};
        NewOutputs outputs;
        // A failure converts to true, so false here means that both outputs were accepted.
        ASSERT_FALSE(outputs.Check(paths, std::vector<std::string>{input})) << c.what;
        const FillNewFile fills[] = {Writing({'n', 'e', 'w'}, c.firstFails), Writing({'[', ']'}, c.secondFails)};
        const OutputFailure failure = outputs.Write(fills);
        // No case fails both, so the index and the reason expected below are those of the one fill
        // that fails.
        const bool fails = c.firstFails || c.secondFails;
        EXPECT_EQ(bool(failure), fails) << c.what << ": " << failure.reason;
        if (fails) {
            EXPECT_EQ(failure.output, c.firstFails ? 0u : 1u) << c.what;
            EXPECT_EQ(failure.reason, file::ErrorText(c.firstFails ? c.firstFails : c.secondFails)) << c.what;
            // This counts most where the second fill fails: the first has then succeeded, and its
            // output must still hold the old bytes.
            EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'})) << c.what;
            EXPECT_EQ(FileExists(json), c.jsonExists) << c.what;
            if (c.jsonExists) {
                EXPECT_EQ(ReadFileBytes(json), (Bytes{'{', '}'})) << c.what;
            }
        } else {
            EXPECT_EQ(ReadFileBytes(png), (Bytes{'n', 'e', 'w'})) << c.what;
            EXPECT_EQ(ReadFileBytes(json), (Bytes{'[', ']'})) << c.what;
            struct stat info {};
            ASSERT_EQ(::stat(png.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0640u) << c.what << ": the replaced file keeps its permissions";
            ASSERT_EQ(::stat(json.c_str(), &info), 0);
            if (!c.jsonExists) {
                // With a umask of 022 this is 0666 without 022, so 0644.
                EXPECT_EQ(info.st_mode & 0777, 0666u & ~umask) << c.what << ": a new file's come of the umask";
            }
        }
        const std::vector<std::string> left = EntriesIn(dir.Path());
        // The JSON file is missing at the end only when it did not exist before and the write
        // failed. In the other cases all three names are there.
        const std::vector<std::string> expected = fails && !c.jsonExists
                                                      ? std::vector<std::string>{"in.ks", "out.png"}
                                                      : std::vector<std::string>{"in.ks", "out.json", "out.png"};
        EXPECT_EQ(left, expected) << c.what << ": nothing hidden is left";
    }
}

TEST_F(Outputs, APlaceTakenSinceTheCheckPutsBackWhatWasReplaced) {
    const std::vector<std::string> paths = {png, json};
    NewOutputs outputs;
    ASSERT_FALSE(outputs.Check(paths, std::vector<std::string>{input}));
    // The check has passed because the name was free then. A file cannot be renamed over a folder,
    // so the second output fails at the very step that puts it in place, after both fills have
    // succeeded.
    std::filesystem::create_directory(json);  // by another program, meanwhile
    const FillNewFile fills[] = {Writing({'n', 'e', 'w'}), Writing({'[', ']'})};
    const OutputFailure failure = outputs.Write(fills);
    EXPECT_EQ(failure.output, 1u);
    EXPECT_EQ(failure.reason, file::ErrorText(EISDIR));
    EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'})) << "the first output, already in place, is swapped back";
    // The out.json listed here is the folder made above, which the failed write must leave alone.
    EXPECT_EQ(EntriesIn(dir.Path()), (std::vector<std::string>{"in.ks", "out.json", "out.png"}));
}

TEST_F(Outputs, ALinkIsWrittenThroughToItsTarget) {
    std::filesystem::create_directory(dir / "real");
    WriteFileBytes(dir / "real/target.png", {'o', 'l', 'd'});
    std::filesystem::remove(png);
    // The link replaces the plain file from SetUp, and its target lies in another folder, so the
    // folder of the link and that of the file written are not the same.
    ASSERT_EQ(::symlink("real/target.png", png.c_str()), 0);
    NewOutputs outputs;
    const std::vector<std::string> paths = {png};
    ASSERT_FALSE(outputs.Check(paths, std::vector<std::string>{input}));
    const FillNewFile fills[] = {Writing({'n', 'e', 'w'})};
    ASSERT_FALSE(outputs.Write(fills));
    EXPECT_TRUE(std::filesystem::is_symlink(png)) << "the link stays a link";
    EXPECT_EQ(ReadFileBytes(dir / "real/target.png"), (Bytes{'n', 'e', 'w'}));
    // The target's folder is looked at for scratch files too, as a replacement by rename needs its
    // new file on the same file system as the target.
    EXPECT_EQ(EntriesIn(dir / "real"), std::vector<std::string>{"target.png"});
}

}  // namespace
