// kinestrip make --sheet: a sheet cut back into the strip it came from, byte
// for byte, and sheets that do not cut refused with nothing written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// The tests go round a circle: a strip is turned into a sheet by one command, and make cuts that
// sheet into back, which can then be compared with the strip. Nothing but the paths is set up
// here; each test writes the files it needs.
class MakeSheet : public ::testing::Test {
protected:
    // Declared first because the four paths below are built from it as the object is initialised.
    TempDir dir;
    std::string strip = dir / "strip.ks";
    std::string png = dir / "sheet.png";
    std::string data = dir / "sheet.json";
    std::string back = dir / "back.ks";
};

struct RoundTrip {
    int width, height, count;
    std::vector<std::string> columns;  // sheet's --columns, or none
};

TEST_F(MakeSheet, AStripComesBackByteForByte) {
    const RoundTrip cases[] = {
        {1, 1, 1, {}},
        {3, 2, 5, {}},
        {4, 4, 9, {}},
        {7, 5, 10, {"--columns", "4"}},
        {2, 3, 6, {"--columns", "1"}},
        {5, 1, 3, {"--columns", "3"}},
        {64, 64, 4, {}},
    };
    for (const RoundTrip& c : cases) {
        const std::string which = std::to_string(c.count) + " frames of " + std::to_string(c.width) + " x " +
                                  std::to_string(c.height) +
                                  (c.columns.empty() ? "" : " in " + c.columns[1] + " columns");
        const Bytes original = BuildStrip(c.width, c.height, c.count);
        WriteFileBytes(strip, original);
        std::vector<std::string> args{"sheet", strip, png, "--data", data};
        args.insert(args.end(), c.columns.begin(), c.columns.end());
        ASSERT_EQ(Kinestrip(dir, args).status, 0) << which;

        std::filesystem::remove(back);
        CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--data", data});
        ASSERT_EQ(run.status, 0) << which << ": " << run.err;
        EXPECT_TRUE(
            Contains(run.out, std::to_string(c.count) + (c.count == 1 ? " frame appended" : " frames appended")))
            << run.out;
        EXPECT_EQ(ReadFileBytes(back), original) << which << ", through the JSON";

        // The same from the grid, counting the frames: the last row's empty cells are left out.
        const std::string frame = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::filesystem::remove(back);
        run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", frame, "--count", std::to_string(c.count)});
        ASSERT_EQ(run.status, 0) << which << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(back), original) << which << ", through the grid";
    }
}

// A packed sheet stores each frame trimmed to what shows, and a repeated frame
// once: its description puts every frame back whole, black around it.
TEST_F(MakeSheet, APackedStripComesBackByteForByte) {
    const StripPixel pixel = [](int frame, int x, int y) -> std::array<std::uint8_t, 3> {
        if (frame == 3) return {0, 0, 0};
        if (frame == 2) frame = 0;
        const bool shows = x >= frame && x < 4 + frame && y >= 1 && y < 3 + frame;
        return shows ? std::array<std::uint8_t, 3>{std::uint8_t(50 + x), std::uint8_t(frame + 1), std::uint8_t(y)}
                     : std::array<std::uint8_t, 3>{0, 0, 0};
    };
    for (const std::int32_t height : {5, -5}) {
        const Bytes original = BuildStrip(7, height, 5, pixel);
        WriteFileBytes(strip, original);
        ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--pack", "--data", data}).status, 0);
        std::filesystem::remove(back);
        const CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--data", data});
        ASSERT_EQ(run.status, 0) << run.err;
        // Frames cut from a sheet are written bottom row first, as make writes every frame.
        EXPECT_EQ(ReadFileBytes(back), BuildStrip(7, 5, 5, pixel)) << "height " << height;
    }
}

TEST_F(MakeSheet, ATrimThatDoesNotFitItsFrameWritesNothing) {
    WriteFileBytes(strip, BuildStrip(4, 3, 2));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--data", data}).status, 0);  // 8 x 3
    const struct {
        const char* name;
        json placed, source;
        const char* says;
    } cases[] = {
        {"larger.json",
         {{"x", 0}, {"y", 0}, {"w", 5}, {"h", 3}},
         {{"w", 6}, {"h", 3}},
         "frame 0: its place in the full frame, 5 × 3 at 0, 0, is not the size of its rectangle 4 × 3 at 0, 0"},
        {"past.json",
         {{"x", 3}, {"y", 0}, {"w", 4}, {"h", 3}},
         {{"w", 6}, {"h", 3}},
         "frame 0: its place 4 × 3 at 3, 0 lies outside its full frame of 6 × 3"},
        {"huge.json",
         {{"x", 0}, {"y", 0}, {"w", 4}, {"h", 3}},
         {{"w", 2147483647}, {"h", 3}},
         "frame 0: its full frame of 2147483647 × 3 is not a picture's size"},
    };
    for (const auto& c : cases) {
        json document = json::parse(Slurp(data));
        document["frames"][0]["spriteSourceSize"] = c.placed;
        document["frames"][0]["sourceSize"] = c.source;
        const std::string text = document.dump();
        WriteFileBytes(dir / c.name, Bytes(text.begin(), text.end()));
        const CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--data", dir / c.name});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.says << ": " << run.err;
        EXPECT_FALSE(FileExists(back)) << c.name;
    }
}

TEST_F(MakeSheet, WithoutACountEveryCellIsAFrameAndTheyAppend) {
    WriteFileBytes(strip, BuildStrip(2, 2, 4));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--columns", "2"}).status, 0);  // a full 2 x 2 grid
    WriteFileBytes(back, BuildStrip(2, 2, 1));
    const CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "2x2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, png + ": 4 frames of 2x2, every cell\n" + back + ": 4 frames appended\n");
    const Bytes bytes = ReadFileBytes(back);
    ASSERT_EQ(bytes.size(), 5u * 40);
    EXPECT_EQ(Bytes(bytes.begin() + 40, bytes.end()), BuildStrip(2, 2, 4));
}

TEST_F(MakeSheet, BlackCellsAtTheEndAreFramesOnlyWhenTheCountOrTheJsonBesideSaysSo) {
    WriteFileBytes(strip, BuildStrip(2, 2, 3));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--columns", "2"}).status, 0);  // one empty cell
    CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "2x2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kinestrip: " + png +
                           ": its last 1 of 4 cells of 2x2 are wholly black; say how many frames it holds with "
                           "--count (3 without them, 4 with them)\nkinestrip: nothing was written to " +
                           back + "\n");
    EXPECT_FALSE(FileExists(back));

    run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "2x2", "--count", "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, png + ": 4 frames of 2x2, as --count says\n")) << run.out;
    const Bytes withBlack = ReadFileBytes(back);
    ASSERT_EQ(withBlack.size(), 4u * 40);
    EXPECT_EQ(Bytes(withBlack.begin() + 3 * 40 + 24, withBlack.end()), Bytes(16, 0))
        << "the empty cell is a black frame when the count says so";

    // The sheet's own description beside it, under its name, counts the frames.
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--columns", "2", "--data", data}).status, 0);
    std::filesystem::remove(back);
    run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "2x2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, png + ": 3 frames of 2x2, as " + data + " lists them\n")) << run.out;
    EXPECT_EQ(ReadFileBytes(back), BuildStrip(2, 2, 3));

    // A description of other cells than the grid's is not this sheet's count.
    json other = json::parse(Slurp(data));
    other["frames"][1]["frame"]["x"] = 0;
    const std::string text = other.dump();
    WriteFileBytes(data, Bytes(text.begin(), text.end()));
    std::filesystem::remove(back);
    run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "2x2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "wholly black; say how many frames it holds with --count")) << run.err;
    EXPECT_FALSE(FileExists(back));

    // A sheet of nothing but black.
    WriteFileBytes(strip, BuildStrip(2, 2, 2, [](int, int, int) { return std::array<std::uint8_t, 3>{0, 0, 0}; }));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, dir / "black.png"}).status, 0);
    run = Kinestrip(dir, {"make", back, "--sheet", dir / "black.png", "--frame", "2x2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "all its 2 cells of 2x2 are wholly black; say how many frames it holds with "
                                  "--count (2 with them)"))
        << run.err;
}

TEST_F(MakeSheet, ABitmapSheetCutsToo) {
    // A 4 x 2 bitmap holding two 2 x 2 frames side by side.
    const Bytes frames = BuildStrip(2, 2, 2);
    WriteFileBytes(strip, frames);
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png}).status, 0);
    // Needs ImageMagick's convert on the path. TrueColor asks for direct colours, as a picture
    // with so few might otherwise be stored with a palette, and BMP3 picks the older, widely read
    // header.
    ASSERT_EQ(std::system(("convert " + Quote(png) + " -type TrueColor BMP3:" + Quote(dir / "sheet.bmp")).c_str()), 0);
    const CommandRun run = Kinestrip(dir, {"make", back, "--sheet", dir / "sheet.bmp", "--frame", "2x2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(back), frames);
}

TEST_F(MakeSheet, SheetsThatDoNotCutWriteNothing) {
    WriteFileBytes(strip, BuildStrip(4, 3, 4));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--data", data}).status, 0);  // 8 x 6
    json outside = json::parse(Slurp(data));
    outside["frames"][3]["frame"]["x"] = 5;
    WriteFileBytes(dir / "outside.json", [&] {
        const std::string t = outside.dump();
        return Bytes(t.begin(), t.end());
    }());
    json mixed = json::parse(Slurp(data));
    for (const char* rect : {"frame", "spriteSourceSize", "sourceSize"}) mixed["frames"][1][rect]["w"] = 3;
    WriteFileBytes(dir / "mixed.json", [&] {
        const std::string t = mixed.dump();
        return Bytes(t.begin(), t.end());
    }());
    auto writeText = [&](const std::string& name, const std::string& text) {
        WriteFileBytes(dir / name, Bytes(text.begin(), text.end()));
    };
    writeText("far.json", R"({"frames":[{"frame":{"x":9223372036854775807,"y":0,"w":1,"h":1}}]})");
    writeText("below.json", R"({"frames":[{"frame":{"x":0,"y":2147483647,"w":4,"h":3}}]})");
    writeText("wraps.json", R"({"frames":[{"frame":{"x":18446744073709551615,"y":0,"w":4,"h":3}}]})");
    writeText("negative.json", R"({"frames":[{"frame":{"x":0,"y":-1,"w":4,"h":3}}]})");
    WriteFileBytes(dir / "broken.json", {'{', '"', 'f', 'r'});
    WriteFileBytes(dir / "empty.json", {'{', '"', 'f', 'r', 'a', 'm', 'e', 's', '"', ':', '[', ']', '}'});
    Bytes damaged = ReadFileBytes(png);
    damaged[damaged.size() / 2] ^= 0xFF;
    WriteFileBytes(dir / "damaged.png", damaged);
    Bytes cut = ReadFileBytes(png);
    cut.resize(cut.size() - 20);
    WriteFileBytes(dir / "cut.png", cut);
    WriteFileBytes(dir / "empty.png", {});

    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--sheet", png, "--frame", "3x3"}, "the sheet of 8 × 6 is not a whole number of frames of 3x3"},
        {{"--sheet", png, "--frame", "4x3", "--count", "5"}, "the sheet holds 4 frames of 4x3, not 5"},
        {{"--sheet", png, "--frame", "8x6", "--count", "2"}, "the sheet holds 1 frame of 8x6, not 2"},
        {{"--sheet", png, "--data", dir / "outside.json"},
         "frame 3: its rectangle 4 × 3 at 5, 3 lies outside the sheet of 8 × 6"},
        {{"--sheet", png, "--data", dir / "mixed.json"}, "frame 1: size 3 × 3 differs from the strip's frames, 4 × 3"},
        {{"--sheet", png, "--data", dir / "far.json"},
         "frame 0's \"x\" is 9223372036854775807, not a number from 0 to 2147483647"},
        {{"--sheet", png, "--data", dir / "below.json"},
         "frame 0: its rectangle 4 × 3 at 0, 2147483647 lies outside the sheet of 8 × 6"},
        {{"--sheet", png, "--data", dir / "wraps.json"},
         "frame 0's \"x\" is 18446744073709551615, not a number from 0 to 2147483647"},
        {{"--sheet", png, "--data", dir / "negative.json"}, "frame 0's \"y\" is -1, not a number from 0 to 2147483647"},
        {{"--sheet", png, "--data", dir / "broken.json"}, "broken.json: not JSON that parses"},
        {{"--sheet", png, "--data", dir / "empty.json"}, "lists no frames"},
        {{"--sheet", dir / "damaged.png", "--frame", "4x3"}, "damaged.png: "},
        {{"--sheet", dir / "cut.png", "--frame", "4x3"}, "cut.png: "},
        {{"--sheet", dir / "missing.png", "--frame", "4x3"}, "missing.png: cannot open"},
        {{"--sheet", dir / "empty.png", "--frame", "4x3"}, "empty.png: an empty file, not a picture"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"make", back};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandRun run = Kinestrip(dir, args);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.says << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "nothing was written to " + back)) << run.err;
        EXPECT_FALSE(FileExists(back)) << c.says;
    }
}

TEST_F(MakeSheet, FramesOfAnotherSizeThanTheStripsLeaveItAsItWas) {
    WriteFileBytes(strip, BuildStrip(4, 3, 2));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png}).status, 0);
    const Bytes before = BuildStrip(5, 5, 1);
    WriteFileBytes(back, before);
    const CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "4x3"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "frame 0: size 4 × 3 differs from the strip's frames, 5 × 5")) << run.err;
    EXPECT_EQ(ReadFileBytes(back), before);
}

// A grid of many small cells: every cell a frame, the strip's frames past
// what players load said, and a misfit grid's refusals counted past the
// first hundred rather than listed.
TEST_F(MakeSheet, AGridOfManyCellsIsWalked) {
    WriteFileBytes(strip, BuildStrip(1, 1, 272));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--columns", "17"}).status, 0);  // 17 x 16
    CommandRun run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "1x1", "--count", "256"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "256 frames are what players load";
    run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "1x1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "272 frames appended")) << run.out;
    EXPECT_TRUE(Contains(run.err, "warning: " + back + " now holds 528 frames; players load only the first 256"))
        << run.err;
    Bytes both = BuildStrip(1, 1, 256);
    const Bytes all = BuildStrip(1, 1, 272);
    both.insert(both.end(), all.begin(), all.end());
    EXPECT_EQ(ReadFileBytes(back), both);

    WriteFileBytes(back, BuildStrip(2, 2, 1));
    run = Kinestrip(dir, {"make", back, "--sheet", png, "--frame", "1x1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "frame 99: size 1 × 1 differs from the strip's frames, 2 × 2")) << run.err;
    EXPECT_FALSE(Contains(run.err, "frame 100:")) << run.err;
    EXPECT_TRUE(Contains(run.err, png + ": and 172 more frames refused")) << run.err;
    EXPECT_EQ(ReadFileBytes(back), BuildStrip(2, 2, 1));
}

TEST_F(MakeSheet, WrongUsageExitsWithTwo) {
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png, "--data", data}).status, 0);
    const struct {
        std::vector<std::string> args;
        const char* says;  // the one line that says what was wrong, before the short usage
    } usages[] = {
        {{"make", back, "--sheet", png}, "give the frames by --frame WxH or by --data, one of them"},
        {{"make", back, "--sheet", png, "--frame", "2x2", "--data", data},
         "give the frames by --frame WxH or by --data, one of them"},
        {{"make", back, "--sheet", png, "--data", data, "--count", "2"},
         "--count counts the cells of --frame; a description lists its own"},
        {{"make", back, "--sheet", png, "--frame", "2by2"}, "--frame 2by2: not WxH, a width and a height in pixels"},
        {{"make", back, "--sheet", png, "--frame", "0x0"}, "--frame 0x0: width and height must be at least 1"},
        {{"make", back, "--sheet", png, "--frame", "32769x32"},
         "--frame 32769x32: width and height must be at most 32768"},
        {{"make", back, "--sheet", png, "--frame", "2x2", "--count", "0"},
         "--count 0: must be a number from 1 to 1073741824"},
        {{"make", back, "--sheet", png, "--frame", "2x2", "--frame", "2x2"}, "--frame is given twice"},
        {{"make", back, "--sheet"}, "--sheet needs a value"},
        {{"make", back, "--sheet", png, "--fram", "2x2"}, "unknown option --fram; did you mean --frame?"},
    };
    for (const auto& c : usages) {
        const CommandRun run = Kinestrip(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args.back();
        EXPECT_TRUE(run.err.starts_with(std::string("kinestrip: ") + c.says + "\nusage: kinestrip make")) << run.err;
        EXPECT_FALSE(Contains(run.err, "Appends one frame")) << "the short usage, not the whole help: " << run.err;
        EXPECT_FALSE(FileExists(back)) << c.args.back();
    }
}

}  // namespace
