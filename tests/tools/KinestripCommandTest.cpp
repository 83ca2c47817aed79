// The kinestrip command as a script would use it: exit status, messages
// and the files it leaves.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "support/BitmapBuilder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& arg) {
    std::string quoted(1, '\'');
    for (char c : arg) {
        if (c == '\'') quoted.append("'\\''");
        else quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string Slurp(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

CommandRun Kinestrip(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(KINESTRIP_COMMAND);
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    command.append(" >").append(Quote(dir / "stdout")).append(" 2>").append(Quote(dir / "stderr"));
    const int raw = std::system(command.c_str());
    return CommandRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "stdout"), Slurp(dir / "stderr")};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Command : public ::testing::Test {
protected:
    std::string Bitmap(const std::string& name, const Bitmap24Fixture& fixture = {}) {
        WriteFileBytes(dir / name, BuildBitmap24(fixture));
        return dir / name;
    }
    TempDir dir;
    std::string strip = dir / "strip.ks";
};

TEST_F(Command, UsageErrorsExitWithTwoAndHelpWithZero) {
    EXPECT_EQ(Kinestrip(dir, {}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"frobnicate"}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"make", strip}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"info"}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"extract", strip}).status, 2);
    for (const char* command : {"make", "info", "extract"}) {
        const CommandRun help = Kinestrip(dir, {command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(Contains(help.out, std::string("kinestrip ") + command)) << help.out;
    }
    EXPECT_EQ(Kinestrip(dir, {"--help"}).status, 0);
}

TEST_F(Command, MakeAppendsAndInfoListsTheFrames) {
    const std::string a = Bitmap("a.bmp"), b = Bitmap("b.bmp");
    const CommandRun made = Kinestrip(dir, {"make", strip, a, b});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(ReadFileBytes(strip).size(), 80u);

    const CommandRun info = Kinestrip(dir, {"info", strip});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "frame 0: 2 x 2, 24 bits, 16 bytes")) << info.out;
    EXPECT_TRUE(Contains(info.out, "frame 1: 2 x 2, 24 bits, 16 bytes")) << info.out;
    EXPECT_TRUE(Contains(info.out, "2 frames of 2 x 2, 80 bytes")) << info.out;
}

TEST_F(Command, MakeRefusesEverythingWhenOneBitmapIsBad) {
    const std::string good = Bitmap("good.bmp");
    Bitmap24Fixture wide;
    wide.width = 9;
    const std::string other = Bitmap("wide.bmp", wide);
    WriteFileBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    const CommandRun made = Kinestrip(dir, {"make", strip, good, other, dir / "notes.txt"});
    EXPECT_EQ(made.status, 1);
    EXPECT_TRUE(Contains(made.err, other + ": size 9 x 2 differs")) << made.err;
    EXPECT_TRUE(Contains(made.err, dir / "notes.txt") && Contains(made.err, "not a bitmap")) << made.err;
    EXPECT_FALSE(FileExists(strip));
}

TEST_F(Command, InfoStatesWhatBreaksReadersExpectations) {
    const std::string a = Bitmap("a.bmp");
    Bitmap24Fixture tall;
    tall.height = 3;
    ASSERT_EQ(Kinestrip(dir, {"make", strip, a}).status, 0);
    Bytes bytes = ReadFileBytes(strip);
    const Bytes record = bytes;
    // A second strip's frame of another size, glued on by hand.
    const std::string other = dir / "other.ks";
    ASSERT_EQ(Kinestrip(dir, {"make", other, Bitmap("tall.bmp", tall)}).status, 0);
    const Bytes tallRecord = ReadFileBytes(other);
    bytes.insert(bytes.end(), tallRecord.begin(), tallRecord.end());
    WriteFileBytes(strip, bytes);
    CommandRun info = Kinestrip(dir, {"info", strip});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Contains(info.out, "frames of different sizes: frame 1 is 2 x 3, frame 0 is 2 x 2")) << info.out;

    bytes = record;
    bytes.insert(bytes.end(), record.begin(), record.begin() + 30);
    WriteFileBytes(strip, bytes);
    info = Kinestrip(dir, {"info", strip});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Contains(info.out, "cut short: the record at byte 40")) << info.out;
    EXPECT_TRUE(Contains(info.out, "1 frame of 2 x 2")) << info.out;
}

TEST_F(Command, ExtractNeverReplacesAFile) {
    ASSERT_EQ(Kinestrip(dir, {"make", strip, Bitmap("a.bmp")}).status, 0);
    const std::string out = dir / "frames";
    ASSERT_EQ(Kinestrip(dir, {"extract", strip, out}).status, 0);
    const std::string first = out + "/frame0000.bmp";
    WriteFileBytes(first, {'k', 'e', 'e', 'p'});
    const CommandRun again = Kinestrip(dir, {"extract", strip, out});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "frame0000.bmp")) << again.err;
    EXPECT_EQ(ReadFileBytes(first), (Bytes{'k', 'e', 'e', 'p'}));
}

// make then extract gives back the pixels of every kind of bitmap the
// reader decodes: the good files of the BMP Suite, one strip each.
TEST_F(Command, MakeThenExtractGivesThePixelsBack) {
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_CORPUS_DIR) + "/bmpsuite/g")) {
        const std::string source = entry.path().string();
        bmp::Problem problem;
        const auto original = bmp::ReadBitmapFile(source, problem);
        if (!original) {
            ADD_FAILURE() << source << " is a good file but was refused: " << problem.reason;
            continue;
        }
        const std::string name = entry.path().stem().string();
        const std::string ks = dir / (name + ".ks");
        const CommandRun made = Kinestrip(dir, {"make", ks, source});
        ASSERT_EQ(made.status, 0) << source << ": " << made.err;
        const std::string frames = dir / name;
        ASSERT_EQ(Kinestrip(dir, {"extract", ks, frames}).status, 0) << source;
        const auto back = bmp::ReadBitmapFile(frames + "/frame0000.bmp", problem);
        ASSERT_TRUE(back) << source << ": " << problem.reason;
        EXPECT_EQ(back->layout.width, original->layout.width) << source;
        EXPECT_EQ(back->layout.height, original->layout.height) << source;
        EXPECT_TRUE(back->frame == original->frame) << source << ": pixels differ after the round trip";
        ++checked;
    }
    EXPECT_GT(checked, 0u) << "no corpus file was found";
}

}  // namespace
