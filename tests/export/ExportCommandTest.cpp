// kinestrip export as a script runs it: its options, what it says, and its
// exit statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "export/SheetReadBack.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

// Each test gets a fixture object of its own, so the files below are written anew for it and no
// test sees another's output.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder's name matters: without --name the exported files are called after it,
        // hero.png and hero.json.
        std::filesystem::create_directory(dir.Path() / "hero");
        // BuildStrip takes width, height and frame count: 3 frames of 4 × 3 here and 2 in the
        // jump, which gives the 5 frames of the first test.
        WriteFileBytes(dir / "hero/move.ks", BuildStrip(4, 3, 3));
        WriteFileBytes(dir / "hero/jump.ks", BuildStrip(4, 3, 2));
    }
    TempDir dir;
};

TEST_F(ExportCommand, SaysWhatItWrote) {
    // The jump's two frames are the move's first two: stored once.
    const CommandRun run = Kinestrip(dir, {"export", "--to", "aseprite", dir / "hero", dir / "out", "--pack"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out, dir / "out/hero.png" + ", " + dir / "out/hero.json" + ": 2 animations, 5 frames (3 stored) on " + [&] {
            // The sheet's size is read from the PNG, so the test holds the message to the file
            // without fixing how the packer arranges it. A sheet that cannot be read puts "no
            // sheet" in the expected text, and the comparison fails instead of an empty optional
            // being used.
            const auto sheet = ReadRgbaPng(dir / "out/hero.png");
            return sheet ? std::to_string(sheet->width) + " × " + std::to_string(sheet->height)
                         : std::string("no sheet");
        }() + "\n");
    // A successful run leaves the error stream empty, so a script may take output there as a sign
    // of trouble.
    EXPECT_EQ(run.err, "");
}

// The options stand before the paths here and after them in other tests; both orders have to work.
TEST_F(ExportCommand, NamesTheFilesAsAsked) {
    const CommandRun run = Kinestrip(dir, {"export", "--name", "knight", "--to", "godot4", dir / "hero", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(FileExists(dir / "out/knight.png"));
    EXPECT_TRUE(FileExists(dir / "out/knight.tres"));
    // The given name replaces the folder's name, it does not add a second set of files.
    EXPECT_FALSE(FileExists(dir / "out/hero.tres"));
}

// Three runs over one strip: black is the key by default, --opaque keeps black visible, and --key
// 070B02, which is 7, 11, 2 in hex, moves the transparency to another pixel.
TEST_F(ExportCommand, TheKeyColourBecomesTransparent) {
    // Frame 0's top left pixel is 0, 0, 0 (DistinctPixel); the key is another colour.
    for (const auto& [options, alpha] :
         {std::pair{std::vector<std::string>{}, 0}, std::pair{std::vector<std::string>{"--opaque"}, 255},
          std::pair{std::vector<std::string>{"--key", "070B02"}, 255}}) {
        std::vector<std::string> args{"export", "--to", "godot3", dir / "hero/move.ks", dir / "out"};
        args.insert(args.end(), options.begin(), options.end());
        // The runs share one output folder. The expected alphas at 0, 0 and 1, 1 are 0 and 255,
        // then 255 and 255, then 255 and 0, so a sheet left over from the run before fails one of
        // the checks.
        const CommandRun run = Kinestrip(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sheet = ReadRgbaPng(dir / "out/move.png");
        ASSERT_TRUE(sheet);
        // Index 3 is the alpha byte. The check counts on frame 0 lying at the sheet's 0, 0, so
        // that sheet and frame coordinates agree.
        EXPECT_EQ(sheet->At(0, 0)[3], alpha) << (options.empty() ? "black" : options[0]);
        // DistinctPixel(0, 1, 1) is 7, 11, 2: transparent only under that key.
        EXPECT_EQ(sheet->At(1, 1)[3], options.size() == 2 ? 0 : 255) << (options.empty() ? "black" : options[0]);
    }
}

// A round trip: the strip is packed, its frames are cut out again by the JSON's numbers alone, and
// the result must equal the frames computed from the pixel function.
TEST(PackedSheet, CutBackThroughItsJsonGivesTheStripsFrames) {
    TempDir dir;
    // Frames with black borders of their own, one repeated, one all black.
    const StripPixel pixel = [](int frame, int x, int y) -> std::array<std::uint8_t, 3> {
        if (frame == 3) return {0, 0, 0};
        // Frame 2 is drawn as frame 0, the duplicate that has to share its place in the sheet.
        if (frame == 2) frame = 0;
        // Frame 0 shows x 0 to 3 and y 1 to 2, a 4 × 2 box; frame 1 shows x 1 to 4 and y 1 to 3, a
        // 4 × 3 box. Boxes of different size and place make a mixed-up offset visible.
        const bool shows = x >= frame && x < 4 + frame && y >= 1 && y < 3 + frame;
        // Red is at least 50, so no shown pixel can equal the black key. The other channels carry
        // frame and row, which lets a misplaced pixel be recognised.
        return shows ? std::array<std::uint8_t, 3>{std::uint8_t(50 + x), std::uint8_t(frame), std::uint8_t(y)}
                     : std::array<std::uint8_t, 3>{0, 0, 0};
    };
    WriteFileBytes(dir / "walk.ks", BuildStrip(7, 5, 4, pixel));
    const CommandRun run =
        Kinestrip(dir, {"sheet", dir / "walk.ks", dir / "walk.png", "--pack", "--data", dir / "walk.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = ReadRgbaPng(dir / "walk.png");
    ASSERT_TRUE(sheet);
    // Of the 4 frames only the repeat is saved: frames 0 and 1 and the all black one make 3
    // stored.
    EXPECT_EQ(run.out, dir / "walk.png" + ": 4 frames of 7 × 5 packed in " + std::to_string(sheet->width) + " × " +
                           std::to_string(sheet->height) + ", 3 stored\n");
    const nlohmann::json document = nlohmann::json::parse(Slurp(dir / "walk.json"));
    EXPECT_EQ(document.at("meta").at("size"), (nlohmann::json{{"w", sheet->width}, {"h", sheet->height}}));
    const nlohmann::json& frames = document.at("frames");
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const nlohmann::json& rect = frames[i].at("frame");
        const nlohmann::json& placed = frames[i].at("spriteSourceSize");
        EXPECT_EQ(frames[i].at("sourceSize"), (nlohmann::json{{"w", 7}, {"h", 5}})) << "frame " << i;
        // Even frame 0, which starts at the left edge, has a black row on top, so no frame here
        // fills its full 7 × 5.
        EXPECT_EQ(frames[i].at("trimmed"), true) << "frame " << i;
        const Rgba cut = CutFrame(*sheet, {rect.at("x"), rect.at("y"), rect.at("w"), rect.at("h")}, placed.at("x"),
                                  placed.at("y"), 7, 5);
        // The key passed here is black, as in the run above, so black pixels are expected as four
        // zeros.
        EXPECT_EQ(FirstDifference(cut, ExpectedFrame(pixel, int(i), 7, 5, std::array<std::uint8_t, 3>{0, 0, 0})), "")
            << "frame " << i;
    }
    EXPECT_EQ(frames[2].at("frame"), frames[0].at("frame"));
    // The grid's options do not mix with packing.
    EXPECT_EQ(Kinestrip(dir, {"sheet", dir / "walk.ks", dir / "walk.png", "--pack", "--columns", "2"}).status, 2);
}

TEST_F(ExportCommand, WrongUseIsRefusedWithItsReason) {
    // said is a part of the error output, not the whole, so a row can name just the words that
    // matter.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const std::string hero = dir / "hero", out = dir / "out";
    // Each row breaks one rule, so the message can be tied to it. A lone path cannot be both
    // source and target, --opaqe is near enough to a real option to earn a suggestion while
    // --rotate is not, and the missing strip gives 1 because the command line itself is well
    // formed.
    const Case cases[] = {
        {{"export", hero, out},
         2,
         "kinestrip: --to names the engine: godot4, godot3 or aseprite\nusage: kinestrip export"},
        {{"export", "--to", "godot4", out},
         2,
         "kinestrip: expects at least one SOURCE and OUT_DIR\nusage: kinestrip export"},
        {{"export", "--to", "unity", hero, out}, 2, "the target 'unity' is none of godot4, godot3 and aseprite"},
        {{"export", "--to", "godot4", hero, out, "--fps", "0"}, 2, "--fps 0: must be a number from 1 to 1000"},
        {{"export", "--to", "godot4", hero, out, "--padding", "-1"}, 2, "--padding -1: must be a number from 0 to 256"},
        {{"export", "--to", "godot4", hero, out, "--key", "12345G"}, 2, "the key '12345G' is not a colour"},
        {{"export", "--to", "godot4", hero, out, "--key", "FF00FF", "--opaque"}, 2, "--opaque keeps every colour"},
        {{"export", "--to", "godot4", hero, out, "--name", "a/b"}, 2, "the name 'a/b' is not a file name"},
        {{"export", "--to", "godot4", hero, out, "--rotate"}, 2, "unknown option --rotate\nusage: kinestrip export"},
        {{"export", "--to", "godot4", hero, out, "--opaqe"}, 2, "unknown option --opaqe; did you mean --opaque?"},
        {{"export", "--to", "godot4", dir / "none.ks", out}, 1, dir / "none.ks: missing"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Kinestrip(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.said;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        // No row may leave the output folder behind. It is shared by the rows, so one that creates
        // it makes the later ones fail here too.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.said;
    }
    // Help that was asked for goes to standard output with status 0, unlike the usage text that
    // follows an error.
    const CommandRun help = Kinestrip(dir, {"export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: kinestrip export"));
}

}  // namespace
