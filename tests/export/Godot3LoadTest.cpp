// The Godot 3 resource that kinestrip export writes, loaded by a real Godot:
// Debian's godot3-server runs a script headless that loads the SpriteFrames
// and prints what the engine found, checked here against the strips and the
// file's own regions.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/ExportReadBack.h"
#include "export/SheetReadBack.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

// The script reports in lines that start with "export: ", then a kind, then for animations and
// frames the name; the parser and the expected lines below rely on this order. Godot 3 needs the
// image locked while pixels are read. quit does not leave the function, hence the return after it.
// get_size counts the margin, so it gives the full frame's size.
constexpr const char* kScript = R"(extends SceneTree

func _init():
	var frames = load("res://sprites/hero.tres")
	if frames == null:
		print("export: no resource")
		quit(1)
		return
	var sheet = Image.new()
	var loaded = sheet.load("res://sprites/hero.png")
	var clear = 0
	sheet.lock()
	for y in range(sheet.get_height()):
		for x in range(sheet.get_width()):
			if sheet.get_pixel(x, y).a == 0:
				clear += 1
	sheet.unlock()
	print("export: sheet %d %d %d %d" % [loaded, sheet.get_width(), sheet.get_height(), clear])
	for name in frames.get_animation_names():
		var count = frames.get_frame_count(name)
		print("export: animation %s %d %.1f %s" % [name, count, frames.get_animation_speed(name), frames.get_animation_loop(name)])
		for i in range(count):
			var texture = frames.get_frame(name, i)
			var r = texture.region
			var m = texture.margin
			var size = texture.get_size()
			print("export: frame %s %d %d %d %d %d %d %d %d %d" % [name, r.position.x, r.position.y, r.size.x, r.size.y, m.position.x, m.position.y, size.x, size.y, i])
	quit(0)
)";

// Speed and loop stay the text the script printed, such as "8.0" and "True", and are compared as
// text.
struct EngineAnimation {
    int frames = 0;
    std::string speed, loop;
    std::vector<std::string> frameLines;
};

TEST(Godot3, LoadsTheExportedSpriteFrames) {
    // A machine without the engine fails this test rather than passing it over.
    ASSERT_EQ(std::system("command -v godot3-server >/dev/null"), 0)
        << "godot3-server is not installed (scripts/setup installs it)";
    TempDir dir;
    const auto project = dir.Path() / "project";
    std::filesystem::create_directories(project / "sprites");
    std::filesystem::create_directory(dir.Path() / "hero");
    // Frames with transparent borders that differ, so that regions and
    // margins differ from frame to frame.
    const StripPixel figure = [](int frame, int x, int y) -> std::array<std::uint8_t, 3> {
        // Frame 0 shows x 0 to 5 and y 1 to 3, frame 1 shows x 1 to 6 and y 1 to 4. Frame 3
        // reaches x 8, still inside the width of 10.
        const bool inside = x >= frame && x < 6 + frame && y >= 1 && y < 4 + frame % 2;
        // Green changes with the frame, so no two frames of one strip are equal. The empty array
        // is black, the key when none is given.
        return inside ? std::array<std::uint8_t, 3>{200, std::uint8_t(20 * frame + 10), 7}
                      : std::array<std::uint8_t, 3>{};
    };
    WriteFileBytes(dir / "hero/move.ks", BuildStrip(10, 6, 4, figure));
    WriteFileBytes(dir / "hero/jump.ks", BuildStrip(10, 6, 2, figure));
    // The padding and the rate differ from what a plain run would need, and the 8 has to come back
    // from the engine as "8.0".
    const CommandRun run = Kinestrip(dir, {"export", "--to", "godot3", dir / "hero", (project / "sprites").string(),
                                           "--pack", "--padding", "1", "--fps", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = ReadRgbaPng((project / "sprites/hero.png").string());
    ASSERT_TRUE(sheet);
    // Godot sees the same pixels transparent as libspng does.
    std::size_t transparent = 0;
    // Alpha is byte 3 of each four; a true comparison adds 1.
    for (std::size_t at = 3; at < sheet->pixels.size(); at += 4) transparent += sheet->pixels[at] == 0;
    // Keeps the later comparison with Godot's count from being 0 against 0.
    EXPECT_GT(transparent, 0u);
    { std::ofstream(project / "project.godot") << "config_version=4\n"; }
    { std::ofstream(project / "check.gd") << kScript; }

    // Godot keeps its settings and logs under HOME: the test's own folder.
    const std::string command = "cd " + Quote(project.string()) + " && HOME=" + Quote(dir.Path().string()) +
                                " timeout 120 godot3-server --path . -s check.gd >" + Quote(dir / "godot.out") +
                                " 2>&1";
    // Both output streams go to the file, so the engine's own errors appear in the failure text. A
    // run stopped by timeout ends with a status other than 0 and fails below.
    const int status = std::system(command.c_str());
    const std::string output = Slurp(dir / "godot.out");
    // The exit status has a meaning only after a normal exit, so WIFEXITED is asked first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    std::map<std::string, EngineAnimation> animations;
    std::string sheetLine;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The engine prints lines of its own among the script's; the prefix tells them apart.
        if (!line.starts_with("export: ")) continue;
        // 8 is the length of "export: ".
        std::istringstream words(line.substr(8));
        std::string kind, name;
        words >> kind >> name;
        if (kind == "sheet") sheetLine = line;
        // The name creates its entry when first met, and frame lines for it are added to the same
        // entry. In a sheet line the second word is the load result instead, and it is not used as
        // a name.
        if (kind == "animation") words >> animations[name].frames >> animations[name].speed >> animations[name].loop;
        if (kind == "frame") animations[name].frameLines.push_back(line);
    }
    // The first 0 is the result of Image.load, Godot's OK.
    EXPECT_EQ(sheetLine, "export: sheet 0 " + std::to_string(sheet->width) + " " + std::to_string(sheet->height) + " " +
                             std::to_string(transparent))
        << output;
    // Counted before the lookups below, since operator[] would add an empty entry for a missing
    // name.
    ASSERT_EQ(animations.size(), 2u) << output;
    EXPECT_EQ(animations["move"].frames, 4);
    EXPECT_EQ(animations["move"].speed, "8.0");
    EXPECT_EQ(animations["move"].loop, "True");
    EXPECT_EQ(animations["jump"].frames, 2);
    EXPECT_EQ(animations["jump"].speed, "8.0");
    EXPECT_EQ(animations["jump"].loop, "False");

    // What Godot read is what the file says: regions and margins that the
    // other tests cut back into the strips' frames, at the frames' full size.
    const std::string tres = Slurp((project / "sprites/hero.tres").string());
    // false asks for the Godot 3 form of the file: format 2 and the type Texture.
    const ReadExport read = ReadGodotExport(tres, false);
    for (const ReadAnimation& animation : read.animations) {
        // An animation the engine did not report gives an empty list here, and the size check then
        // stops the test.
        const std::vector<std::string>& engine = animations[animation.name].frameLines;
        ASSERT_EQ(engine.size(), animation.frames.size()) << animation.name;
        for (std::size_t i = 0; i < engine.size(); ++i) {
            const ReadFrame& frame = animation.frames[i];
            std::ostringstream expected;
            // The fields follow the script's print: region, offset, full size, index. Frame 1 of
            // move, for one, has a 6 × 4 region, the offset 1 1 and the full size 10 6.
            expected << "export: frame " << animation.name << " " << frame.region[0] << " " << frame.region[1] << " "
                     << frame.region[2] << " " << frame.region[3] << " " << frame.offsetX << " " << frame.offsetY
                     << " 10 6 " << i;
            EXPECT_EQ(engine[i], expected.str());
        }
    }
}

}  // namespace
