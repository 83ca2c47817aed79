// kinestrip export as a script runs it: its options, what it says, and its
// exit statuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/SheetReadBack.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.Path() / "hero");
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
            const auto sheet = ReadRgbaPng(dir / "out/hero.png");
            return sheet ? std::to_string(sheet->width) + " x " + std::to_string(sheet->height)
                         : std::string("no sheet");
        }() + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ExportCommand, NamesTheFilesAsAsked) {
    const CommandRun run = Kinestrip(dir, {"export", "--name", "knight", "--to", "godot4", dir / "hero", dir / "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(FileExists(dir / "out/knight.png"));
    EXPECT_TRUE(FileExists(dir / "out/knight.tres"));
    EXPECT_FALSE(FileExists(dir / "out/hero.tres"));
}

TEST_F(ExportCommand, TheKeyColourBecomesTransparent) {
    // Frame 0's top left pixel is 0, 0, 0 (DistinctPixel); the key is another colour.
    for (const auto& [options, alpha] :
         {std::pair{std::vector<std::string>{}, 0}, std::pair{std::vector<std::string>{"--opaque"}, 255},
          std::pair{std::vector<std::string>{"--key", "070B02"}, 255}}) {
        std::vector<std::string> args{"export", "--to", "godot3", dir / "hero/move.ks", dir / "out"};
        args.insert(args.end(), options.begin(), options.end());
        const CommandRun run = Kinestrip(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sheet = ReadRgbaPng(dir / "out/move.png");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->At(0, 0)[3], alpha) << (options.empty() ? "black" : options[0]);
        // DistinctPixel(0, 1, 1) is 7, 11, 2: transparent only under that key.
        EXPECT_EQ(sheet->At(1, 1)[3], options.size() == 2 ? 0 : 255) << (options.empty() ? "black" : options[0]);
    }
}

TEST_F(ExportCommand, WrongUseIsRefusedWithItsReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const std::string hero = dir / "hero", out = dir / "out";
    const Case cases[] = {
        {{"export", hero, out}, 2, "usage: kinestrip export"},
        {{"export", "--to", "godot4", out}, 2, "usage: kinestrip export"},
        {{"export", "--to", "unity", hero, out}, 2, "the target 'unity' is none of godot4, godot3 and aseprite"},
        {{"export", "--to", "godot4", hero, out, "--fps", "0"}, 2, "the fps '0' is not a number from 1 to 1000"},
        {{"export", "--to", "godot4", hero, out, "--padding", "-1"},
         2,
         "the padding '-1' is not a number from 0 to 256"},
        {{"export", "--to", "godot4", hero, out, "--key", "12345G"}, 2, "the key '12345G' is not a colour"},
        {{"export", "--to", "godot4", hero, out, "--key", "FF00FF", "--opaque"}, 2, "--opaque keeps every colour"},
        {{"export", "--to", "godot4", hero, out, "--name", "a/b"}, 2, "the name 'a/b' is not a file name"},
        {{"export", "--to", "godot4", hero, out, "--rotate"}, 2, "usage: kinestrip export"},
        {{"export", "--to", "godot4", dir / "none.ks", out}, 1, dir / "none.ks: missing"},
    };
    for (const Case& c : cases) {
        const CommandRun run = Kinestrip(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.said;
        EXPECT_TRUE(Contains(run.err, c.said)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.said;
    }
    const CommandRun help = Kinestrip(dir, {"export", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: kinestrip export"));
}

}  // namespace
