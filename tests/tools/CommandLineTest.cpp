// The command line as a person meets it: folders in natural order, folders
// made for what is extracted, usage errors that say what was wrong, the
// warning past what players load, and the progress line on a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BitmapBuilder.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class CommandLine : public ::testing::Test {
protected:
    // A 2 × 2 bitmap whose colour says which it is.
    void Picture(const std::string& path, std::uint8_t which) {
        // Each pixel gets the same grey, so the picture's number can be found again in the strip's
        // bytes, and a changed order shows when two strips are compared.
        Bitmap24Fixture fixture;
        fixture.pixel = [which](int, int) { return std::array<std::uint8_t, 3>{which, which, which}; };
        WriteFileBytes(path, BuildBitmap24(fixture));
    }
    TempDir dir;
    std::string strip = dir / "hero.ks";
};

TEST_F(CommandLine, AFolderGivesItsPicturesInNaturalOrder) {
    std::filesystem::create_directory(dir / "walk");
    // Written out of order; walk10 sorts before walk2 by bytes.
    for (const int n : {10, 2, 1, 12, 11}) Picture(dir / ("walk/walk" + std::to_string(n) + ".bmp"), std::uint8_t(n));
    // A file in a folder that is no picture is passed over: six files lie there and five frames
    // are reported. Naming such a file directly on the command line is refused instead.
    WriteFileBytes(dir / "walk/notes.txt", {'h', 'i'});
    const CommandRun run = Kinestrip(dir, {"make", strip, dir / "walk"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, strip + ": 5 frames appended\n");
    // The same frames made from the files one by one, in natural order.
    const std::string expected = dir / "expected.ks";
    // The reference strip names its files in the wanted order, so it does not depend on how
    // folders are sorted. Equal bytes then prove order, count and pixels at once.
    std::vector<std::string> args{"make", expected};
    for (const int n : {1, 2, 10, 11, 12}) args.push_back(dir / ("walk/walk" + std::to_string(n) + ".bmp"));
    ASSERT_EQ(Kinestrip(dir, args).status, 0);
    EXPECT_EQ(ReadFileBytes(strip), ReadFileBytes(expected));

    std::filesystem::create_directory(dir / "empty");
    // A folder without pictures is an error, and the strip must not be left behind as an empty
    // file.
    const CommandRun none = Kinestrip(dir, {"make", dir / "none.ks", dir / "empty"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "no bitmap or PNG file in " + dir / "empty")) << none.err;
    EXPECT_FALSE(FileExists(dir / "none.ks"));
}

// Many paths are taken as files until the make refuses one: a folder among
// them still gives its pictures in its place, and a refusal is said once.
TEST_F(CommandLine, AFolderAmongManyPathsGivesItsPicturesInItsPlace) {
    std::filesystem::create_directory(dir / "walk");
    for (const int n : {2, 1}) Picture(dir / ("walk/walk" + std::to_string(n) + ".bmp"), std::uint8_t(100 + n));
    std::vector<std::string> withFolder{"make", strip}, oneByOne{"make", dir / "expected.ks"};
    // The folder comes after picture 70, so the strip holds 71 pictures, the folder's two, then
    // the other 79: 152 frames. walk2 was written before walk1, so the order found on disk cannot
    // be relied on.
    for (int i = 0; i < 150; ++i) {
        const std::string picture = dir / ("p" + std::to_string(i) + ".bmp");
        Picture(picture, std::uint8_t(i));
        withFolder.push_back(picture);
        oneByOne.push_back(picture);
        if (i != 70) continue;
        withFolder.push_back(dir / "walk");
        oneByOne.insert(oneByOne.end(), {dir / "walk/walk1.bmp", dir / "walk/walk2.bmp"});
    }
    const CommandRun run = Kinestrip(dir, withFolder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, strip + ": 152 frames appended\n");
    ASSERT_EQ(Kinestrip(dir, oneByOne).status, 0);
    EXPECT_EQ(ReadFileBytes(strip), ReadFileBytes(dir / "expected.ks"));

    // The two letters are enough for the file to count as a bitmap when the folder is searched,
    // but nothing follows them, so decoding fails.
    WriteFileBytes(dir / "walk/walk3.bmp", {'B', 'M'});
    const Bytes before = ReadFileBytes(strip);
    const CommandRun refused = Kinestrip(dir, withFolder);
    EXPECT_EQ(refused.status, 1);
    // The first and the last match are the same place only if the name occurs once. Both would
    // also be equal if it were absent, which the next check rules out.
    EXPECT_EQ(refused.err.find(dir / "walk/walk3.bmp"), refused.err.rfind(dir / "walk/walk3.bmp")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, dir / "walk/walk3.bmp: ")) << refused.err;
    EXPECT_FALSE(Contains(refused.err, "Is a directory")) << refused.err;
    EXPECT_EQ(ReadFileBytes(strip), before);
}

TEST_F(CommandLine, ExtractMakesTheFolderAndItsParentsAndRemovesThemOnFailure) {
    WriteFileBytes(strip, BuildStrip(2, 2, 3));
    // Three folder levels are missing for each format, and frame0002 is the last of three frames,
    // so finding it shows the run got to the end.
    for (const bool png : {false, true}) {
        const std::string out = dir / (png ? "png/deep/rev" : "bmp/deep/rev");
        std::vector<std::string> args{"extract"};
        if (png) args.push_back("--png");
        args.insert(args.end(), {strip, out});
        const CommandRun run = Kinestrip(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(FileExists(out + (png ? "/frame0002.png" : "/frame0002.bmp")));
    }
    // A run that fails part way (a file-size limit below a frame's size):
    // the folders made for it go again.
    WriteFileBytes(dir / "large.ks", BuildStrip(64, 64, 3));
    const CommandRun failed = Kinestrip(dir, {"extract", dir / "large.ks", dir / "new/deep/rev"}, "ulimit -f 8; ");
    EXPECT_EQ(failed.status, 1);
    // Looking for the topmost folder shows that the parents were removed too, not just the last
    // one.
    EXPECT_FALSE(std::filesystem::exists(dir / "new")) << failed.err;
    // Something on the way that is no folder.
    WriteFileBytes(dir / "file", {'x'});
    const CommandRun blocked = Kinestrip(dir, {"extract", strip, dir / "file/rev"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(Contains(blocked.err, "cannot create " + dir / "file/rev" + ": not a directory")) << blocked.err;
}

// Matching from the very start of stderr proves that nothing comes before the message. The newline
// after it matters as well: for --force it means that no suggestion is added when no known option
// is close.
TEST_F(CommandLine, AUsageErrorSaysWhatWasWrongThenTheShortUsage) {
    WriteFileBytes(strip, BuildStrip(2, 2, 1));
    const struct {
        std::vector<std::string> args;
        const char* says;
        const char* usage;
    } cases[] = {
        {{"info", "--jsn", strip}, "unknown option --jsn; did you mean --json?", "usage: kinestrip info"},
        {{"info", strip, strip}, "expects FILE.ks, not 2 arguments", "usage: kinestrip info"},
        {{"info"}, "expects FILE.ks, not 0 arguments", "usage: kinestrip info"},
        {{"extract", strip}, "expects FILE.ks DIR, not 1 argument", "usage: kinestrip extract"},
        {{"extract", "--pgn", strip, "out"}, "unknown option --pgn; did you mean --png?", "usage: kinestrip extract"},
        {{"repair", "--force", strip}, "unknown option --force", "usage: kinestrip repair"},
        {{"thumbnail", "-s", "0", strip, "t.png"},
         "-s 0: the size must be a number from 1 to 4096",
         "usage: kinestrip thumbnail"},
        {{"sheet", strip, "s.png", "--colums", "2"},
         "unknown option --colums; did you mean --columns?",
         "usage: kinestrip sheet"},
        {{"make", strip}, "expects OUT.ks and at least one picture, not 1 argument", "usage: kinestrip make"},
    };
    for (const auto& c : cases) {
        const CommandRun run = Kinestrip(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_TRUE(run.err.starts_with(std::string("kinestrip: ") + c.says + "\n" + c.usage)) << run.err;
    }
    const CommandRun command = Kinestrip(dir, {"extarct", strip, "out"});
    EXPECT_EQ(command.status, 2);
    EXPECT_TRUE(Contains(command.err, "unknown command 'extarct'; did you mean extract?")) << command.err;
}

TEST_F(CommandLine, AStripPastWhatPlayersLoadIsWarnedOfAndStillMade) {
    std::vector<std::string> args{"make", strip};
    // One path given many times is as many frames, so a single small picture is enough to pass the
    // limit. The file itself is written below, before the command runs.
    for (int i = 0; i < 300; ++i) args.push_back(dir / "a.bmp");
    Picture(dir / "a.bmp", 7);
    const CommandRun run = Kinestrip(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of stderr is compared: one warning, no progress output, and status 0 because the
    // strip is complete and usable.
    EXPECT_EQ(run.err, "kinestrip: warning: " + strip + " now holds 300 frames; players load only the first 256\n");
    const CommandRun few = Kinestrip(dir, {"make", dir / "few.ks", dir / "a.bmp"});
    EXPECT_EQ(few.err, "");
    // The frames already in the strip count with those appended.
    const CommandRun more = Kinestrip(dir, {"make", strip, dir / "a.bmp"});
    EXPECT_EQ(more.err, "kinestrip: warning: " + strip + " now holds 301 frames; players load only the first 256\n");
}

TEST_F(CommandLine, InfoJsonSaysWhetherPlayersLoadEveryFrame) {
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    Bytes cut = BuildStrip(2, 2, 2);
    // Two 40-byte records make 80 bytes. At 77 the second one, which starts at byte 40, runs past
    // the end.
    cut.resize(cut.size() - 3);
    WriteFileBytes(dir / "cut.ks", cut);
    for (const auto& [path, loadable] : {std::pair{strip, true}, std::pair{dir / "cut.ks", false}}) {
        // The status is not looked at here: info prints its JSON for the damaged strip as well,
        // and that is what gets parsed.
        const CommandRun run = Kinestrip(dir, {"info", "--json", path});
        const nlohmann::json info = nlohmann::json::parse(run.out);
        EXPECT_EQ(info.at("loadable"), loadable) << path;
        EXPECT_EQ(info.at("sound"), loadable) << "the old key stays for a version";
    }
}

TEST_F(CommandLine, OnATerminalTheProgressLineIsClearedBeforeTheLastMessage) {
    std::vector<std::string> args{"make", strip};
    Picture(dir / "a.bmp", 7);
    for (int i = 0; i < 200; ++i) args.push_back(dir / "a.bmp");
    // script(1) gives the command a terminal; all it wrote comes back as one stream.
    std::string line = Quote(KINESTRIP_COMMAND);
    for (const std::string& arg : args) line.append(" ").append(Quote(arg));
    const std::string session = dir / "typescript";
    // With -e, script returns the command's own status, so 0 means the make succeeded. Its log
    // goes to /dev/null because the redirected output already holds the session.
    ASSERT_EQ(std::system(("script -qec " + Quote(line) + " /dev/null >" + Quote(session) + " 2>&1").c_str()), 0);
    const std::string typescript = Slurp(session);
    const std::size_t report = typescript.find(strip + ": 200 frames appended");
    ASSERT_NE(report, std::string::npos) << typescript;
    // The last count is always shown, then taken off the line before the report.
    const std::size_t progress = typescript.find("kinestrip: made 200/200 frames");
    ASSERT_NE(progress, std::string::npos) << typescript;
    // The search starts at the last count, so an earlier clearing does not satisfy it. The
    // sequence returns to the line's start and erases to its end. If it is missing, npos is larger
    // than any position and the comparison below fails.
    const std::size_t cleared = typescript.find("\r\033[K", progress);
    EXPECT_LT(cleared, report) << typescript;
    EXPECT_EQ(typescript.find("frames" + strip), std::string::npos) << "the report runs into the progress line";
    // Here stderr is captured, not a terminal. The strip grows to 400 frames and a warning
    // appears, hence the search for the progress text alone.
    EXPECT_FALSE(Contains(Kinestrip(dir, args).err, "kinestrip: made ")) << "no progress line off a terminal";
}

}  // namespace
