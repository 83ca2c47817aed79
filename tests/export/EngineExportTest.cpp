// Exports read back as an engine reads them: every frame cut out of the
// sheet where its description says equals the strip's frame, transparency
// included, for each target, grid and packed.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/AnimationSource.h"
#include "export/EngineExport.h"
#include "export/ExportReadBack.h"
#include "export/SheetReadBack.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"

namespace {

using exports::ExportRequest;
using exports::SheetKind;
using exports::Target;
using Key = std::optional<std::array<std::uint8_t, 3>>;

// The four export requests made for Target::Aseprite pass this. Where two exports must match byte
// for byte, both pass this same value, so it cannot be the cause of a difference.
const exports::JsonMeta kMeta{"Velmora", "1.2.3.4"};

// A figure on a background of `background`: a block that moves and grows
// from frame to frame, with a hole of the background's colour in it, so that
// trimming and transparency both show. Frame `same` repeats frame 0; strips
// of another shade hold no frame alike.
StripPixel Figure(std::array<std::uint8_t, 3> background, int shade = 0, int same = -1) {
    // The captures are by value because the returned function outlives this call. It computes each
    // pixel from its arguments alone, so the tests can ask it again for the expected frame after
    // the strip has been written.
    return [=](int frame, int x, int y) -> std::array<std::uint8_t, 3> {
        // The frame number itself is swapped, before the place, size or colour is worked out from
        // it. Frame 4 of a strip with same = 4 is therefore frame 0 to the last pixel.
        if (frame == same) frame = 0;
        // Right and bottom are inclusive. Frame 0 spans columns 1 to 3 and rows 0 to 3; frame 3
        // spans columns 1 to 6 and rows 1 to 4. The largest values are right = 8 and bottom = 6,
        // so the block fits a 9 x 7 frame whole, while smaller frames cut it off.
        const int left = 1 + frame % 3, top = frame % 2, right = left + 2 + frame % 4, bottom = top + 3 + frame % 3;
        if (x < left || x > right || y < top || y > bottom) return background;
        // The block is at least 3 wide and 4 high, so this pixel lies inside its border. Trimming
        // by the outer edges cannot remove it; it has to come out transparent in the middle of the
        // figure.
        if (x == left + 1 && y == top + 1) return background;
        // Red is at least 30 and, at the widths used here, green is at least 1, so the figure is
        // never black or magenta and does not vanish under either key. Red rises by 20 a frame:
        // with the shades 0, 1, 2 and 7 no two strips share a red value. Frame 8 gives 190, well
        // within a byte.
        return {std::uint8_t(30 + 20 * frame + shade), std::uint8_t(x * 9 + 1), std::uint8_t(y * 13 + 2)};
    };
}

struct StripSpec {
    std::string path;  // in the test's folder
    // A negative height goes to BuildStrip as it is, for a strip stored top row first; comparisons
    // with what was exported use its absolute value.
    std::int32_t width, height;
    int count;
    StripPixel pixel;
};

// GoogleTest makes a new fixture for each test, so strips and exports from one test are not seen
// by another. Within a test the folder is shared, and loops that export several times overwrite
// their own files.
class EngineExport : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(dir.Path() / "hero"); }
    void Write(const StripSpec& strip) {
        WriteFileBytes(dir / strip.path, BuildStrip(strip.width, strip.height, strip.count, strip.pixel));
    }

    // The files an export wrote, read back.
    ReadExport ReadBack(Target target, const exports::ExportResult& result, Rgba& sheet) {
        // The order matters to the callers: the sheet's image comes first, its description second.
        EXPECT_EQ(result.files.size(), 2u);
        const auto png = ReadRgbaPng(result.files.at(0));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is noted
        // here and an empty sheet stands in for it below, instead of reading an optional without a
        // value.
        EXPECT_TRUE(png);
        sheet = png.value_or(Rgba{});
        const std::string text = ReadText(result.files.at(1));
        ReadExport read = target == Target::Aseprite ? ReadAsepriteExport(text, sheet.width, sheet.height)
                                                     : ReadGodotExport(text, target == Target::Godot4);
        // The description names its image relative to its own folder. This joins that name to
        // "out", so ReadBack suits only exports made into that folder.
        EXPECT_EQ(dir.Path() / "out" / read.image, std::filesystem::path(result.files[0]));
        return read;
    }
    static std::string ReadText(const std::string& path) {
        const auto bytes = ReadFileBytes(path);
        return {bytes.begin(), bytes.end()};
    }

    TempDir dir;
};

struct ExportCase {
    Target target;
    SheetKind kind;
    std::uint32_t padding;
    exports::Transparency transparency;
};

std::string Describe(const ExportCase& c) {
    // Indexed by the enum's number, so the names must stay in the order of Target's values.
    const char* targets[] = {"godot4", "godot3", "aseprite"};
    // The key's first byte is enough to tell the two keys used here apart: 0 for black, 255 for
    // magenta.
    return std::string(targets[int(c.target)]) + (c.kind == SheetKind::Packed ? " packed" : " grid") + " padding " +
           std::to_string(c.padding) +
           (c.transparency.opaque ? " opaque" : " key " + std::to_string(c.transparency.key[0]));
}

TEST_F(EngineExport, EveryFrameCutFromTheSheetIsTheStripsFrame) {
    const exports::Transparency black{}, opaque{true, {0, 0, 0}}, magenta{false, {255, 0, 255}};
    // Each target appears with both a grid and a packed sheet; padding, keys and opaque are spread
    // over these instead of being tried in every combination.
    const ExportCase cases[] = {
        {Target::Godot4, SheetKind::Grid, 0, black},      {Target::Godot4, SheetKind::Packed, 0, black},
        {Target::Godot3, SheetKind::Grid, 2, black},      {Target::Godot3, SheetKind::Packed, 1, magenta},
        {Target::Aseprite, SheetKind::Grid, 0, opaque},   {Target::Aseprite, SheetKind::Packed, 3, black},
        {Target::Aseprite, SheetKind::Packed, 0, opaque}, {Target::Godot4, SheetKind::Packed, 2, magenta},
    };
    for (const ExportCase& c : cases) {
        const std::string which = Describe(c);
        // The strips are drawn on the key colour itself, so the surroundings and the hole turn
        // transparent. In the opaque cases the same colour has to survive as ordinary pixels.
        const std::array<std::uint8_t, 3> background = c.transparency.key;
        // A model of a move that repeats a frame and a shorter jump, and a
        // strip of another size: three animations on one sheet.
        const StripSpec strips[] = {
            {"hero/move.ks", 9, 7, 6, Figure(background, 0, 4)},
            {"hero/jump.ks", 9, -7, 3, Figure(background, 1)},
            {"wave.ks", 12, 8, 2, Figure(background, 2)},
        };
        for (const StripSpec& strip : strips) Write(strip);
        // The empty name leaves the export to name its files after the first source, the folder
        // "hero". That folder gives two animations, move and then jump, and wave.ks the third,
        // which is the order of the strips above.
        ExportRequest request{c.target,    {dir / "hero", dir / "wave.ks"},
                              dir / "out", "",
                              12,          c.kind,
                              c.padding,   c.transparency,
                              kMeta,       {},
                              {}};
        const exports::ExportResult result = exports::ExportAnimations(request);
        ASSERT_EQ(result.error, "") << which;
        // 6 + 3 + 2 frames, counted before repeats are merged; the number of stored pictures is
        // compared separately below.
        EXPECT_EQ(result.frames, 11u) << which;
        EXPECT_EQ(result.animations, 3u) << which;
        EXPECT_EQ(std::filesystem::path(result.files.at(0)).filename(), "hero.png") << which;

        Rgba sheet;
        const ReadExport read = ReadBack(c.target, result, sheet);
        EXPECT_EQ(sheet.width, result.width) << which;
        EXPECT_EQ(sheet.height, result.height) << which;
        ASSERT_EQ(read.animations.size(), 3u) << which;
        // An empty key tells ExpectedFrame that no colour is transparent.
        const Key key = c.transparency.opaque ? Key{} : Key{c.transparency.key};
        for (std::size_t a = 0; a < 3; ++a) {
            const ReadAnimation& animation = read.animations[a];
            const StripSpec& strip = strips[a];
            const std::string name = a == 0 ? "move" : a == 1 ? "jump" : "wave";
            EXPECT_EQ(animation.name, name) << which;
            if (c.target != Target::Aseprite) {
                EXPECT_EQ(animation.loops, name != "jump") << which << " " << name;
                EXPECT_EQ(animation.speed, 12.0) << which;
            } else {
                // Durations here are whole milliseconds: 1000 / 12 = 83.3 becomes 83, which reads
                // back as about 12.05 frames a second and not 12.
                EXPECT_EQ(animation.speed, 1000.0 / 83) << which;  // 83 ms a frame
            }
            ASSERT_EQ(animation.frames.size(), std::size_t(strip.count)) << which << " " << name;
            const std::uint32_t width = std::uint32_t(strip.width), height = std::uint32_t(std::abs(strip.height));
            for (int i = 0; i < strip.count; ++i) {
                const ReadFrame& frame = animation.frames[std::size_t(i)];
                EXPECT_EQ(frame.sourceWidth, width) << which << " " << name << " " << i;
                EXPECT_EQ(frame.sourceHeight, height) << which << " " << name << " " << i;
                const auto [x, y, w, h] = frame.region;
                // This has to hold before the frame is cut, since the cut takes its pixels from
                // the sheet at these coordinates. It stops the test, where most of the comparisons
                // around it only note a failure.
                ASSERT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= sheet.width && y + h <= sheet.height)
                    << which << " " << name << " " << i << ": a region outside the sheet";
                // The cut puts the region back at its offset in a frame of full size, so a wrong
                // region, a wrong offset or a lost pixel each shows as a difference. The expected
                // side comes from the pixel function, not from the strip file.
                EXPECT_EQ(FirstDifference(CutFrame(sheet, frame.region, frame.offsetX, frame.offsetY, width, height),
                                          ExpectedFrame(strip.pixel, i, width, height, key)),
                          "")
                    << which << " " << name << " frame " << i;
                // The grid holds every frame whole; a packed sheet trims all but the opaque.
                if (c.kind == SheetKind::Grid || c.transparency.opaque)
                    EXPECT_EQ(frame.region[2] * frame.region[3], std::int64_t(width) * height) << which;
                else
                    EXPECT_LT(frame.region[2] * frame.region[3], std::int64_t(width) * height) << which;
            }
        }
        // The repeated frame is stored once when packed.
        const auto& move = read.animations[0].frames;
        // Frame 4 of move repeats frame 0, so packing stores 11 - 1 = 10 pictures and both frames
        // point to one region. A grid gives each frame a cell of its own, repeated or not.
        if (c.kind == SheetKind::Packed) {
            EXPECT_EQ(move[4].region, move[0].region) << which;
            EXPECT_EQ(result.pictures, 10u) << which;
        } else {
            EXPECT_NE(move[4].region, move[0].region) << which;
            EXPECT_EQ(result.pictures, 11u) << which;
        }
    }
}

TEST_F(EngineExport, TheGridIsTheSheetCommandsGrid) {
    // Seven frames of 9 x 7 in three columns, each cell the padding apart.
    Write({"walk.ks", 9, 7, 7, Figure({0, 0, 0})});
    const ExportRequest request{
        Target::Aseprite, {dir / "walk.ks"}, dir / "out", "", 10, SheetKind::Grid, 2, {}, kMeta, {}, {}};
    const exports::ExportResult result = exports::ExportAnimations(request);
    ASSERT_EQ(result.error, "");
    // The padding lies between cells and not around the sheet: three cells have two gaps, so 27 +
    // 4 = 31 across and 21 + 4 = 25 down.
    EXPECT_EQ(result.width, 3 * 9 + 2 * 2u);
    EXPECT_EQ(result.height, 3 * 7 + 2 * 2u);
    Rgba sheet;
    const ReadExport read = ReadBack(Target::Aseprite, result, sheet);
    ASSERT_EQ(read.animations.size(), 1u);
    EXPECT_EQ(read.animations[0].name, "walk");
    // Cells fill row by row, a step being the frame plus the padding: 9 + 2 = 11 across, 7 + 2 = 9
    // down. Frame 4 is in column 1 of row 1, at (11, 9); frame 6 starts the last row, at (0, 18).
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(read.animations[0].frames.at(i).region,
                  (std::array<std::int64_t, 4>{std::int64_t(i % 3 * 11), std::int64_t(i / 3 * 9), 9, 7}))
            << "frame " << i;
    // The cells after the last frame are transparent.
    EXPECT_EQ(sheet.At(sheet.width - 1, sheet.height - 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST_F(EngineExport, AWhollyTransparentFrameKeepsOnePixel) {
    // Frame 0 is black throughout and frame 1 has a single visible pixel at (3, 2), the two
    // smallest results trimming can have.
    Write({"blank.ks", 5, 4, 2, [](int frame, int x, int y) -> std::array<std::uint8_t, 3> {
               return frame == 1 && x == 3 && y == 2 ? std::array<std::uint8_t, 3>{9, 9, 9}
                                                     : std::array<std::uint8_t, 3>{};
           }});
    const ExportRequest request{
        Target::Godot4, {dir / "blank.ks"}, dir / "out", "", 10, SheetKind::Packed, 0, {}, {}, {}, {}};
    const exports::ExportResult result = exports::ExportAnimations(request);
    ASSERT_EQ(result.error, "");
    Rgba sheet;
    const ReadExport read = ReadBack(Target::Godot4, result, sheet);
    const auto& frames = read.animations.at(0).frames;
    ASSERT_EQ(frames.size(), 2u);
    // With nothing visible there are no edges to trim to, yet the region must not be empty; one
    // pixel is kept.
    EXPECT_EQ(frames[0].region[2] * frames[0].region[3], 1);
    EXPECT_EQ(frames[0].offsetX, 0);
    EXPECT_EQ(frames[1].region[2] * frames[1].region[3], 1);
    EXPECT_EQ(frames[1].offsetX, 3);
    EXPECT_EQ(frames[1].offsetY, 2);
    // Trimming changes the region and the offset, not the size the description gives for the
    // frame, so a player can still place it as 5 x 4.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(frames[i].sourceWidth, 5u);
        EXPECT_EQ(frames[i].sourceHeight, 4u);
    }
}

TEST_F(EngineExport, ARefusedExportWritesNothing) {
    Write({"good.ks", 4, 4, 2, Figure({0, 0, 0})});
    Write({"hero/move.ks", 4, 4, 2, Figure({0, 0, 0})});
    // A strip is its frames one after another, so joining two one-frame strips makes a file whose
    // second frame is 5 wide. Frames are counted from 0 in the message, hence "frame 1".
    StripBytes mixed = BuildStrip(4, 4, 1);
    const StripBytes other = BuildStrip(5, 4, 1);
    mixed.insert(mixed.end(), other.begin(), other.end());
    WriteFileBytes(dir / "mixed.ks", mixed);
    WriteFileBytes(dir / "text.ks", {'h', 'e', 'l', 'l', 'o'});
    std::filesystem::create_directory(dir.Path() / "other");
    Write({"other/good.ks", 4, 4, 1, Figure({0, 0, 0})});
    struct Refusal {
        const char* what;
        std::vector<std::string> sources;
        // Looked for within the message, not compared with the whole of it.
        std::string error;
    };
    const Refusal refusals[] = {
        {"a missing strip", {dir / "none.ks"}, dir / "none.ks: missing"},
        {"a model without its jump", {dir / "hero"}, dir / "hero/jump.ks: missing"},
        {"frames of two sizes", {dir / "good.ks", dir / "mixed.ks"}, dir / "mixed.ks: frame 1 is of another size"},
        {"no strip", {dir / "text.ks"}, dir / "text.ks: not a kinestrip file"},
        {"one name twice", {dir / "good.ks", dir / "other/good.ks"}, "two animations are named \"good\""},
    };
    // Files already stand under the two names the export would use, so a refusal that came after
    // writing had begun would show in their bytes.
    std::filesystem::create_directory(dir.Path() / "out");
    WriteFileBytes(dir / "out/good.png", {'o', 'l', 'd'});
    WriteFileBytes(dir / "out/good.tres", {'o', 'l', 'd'});
    for (const Refusal& refusal : refusals) {
        const ExportRequest request{
            Target::Godot4, refusal.sources, dir / "out", "good", 10, SheetKind::Packed, 0, {}, {}, {}, {}};
        const exports::ExportResult result = exports::ExportAnimations(request);
        EXPECT_NE(result.error.find(refusal.error), std::string::npos) << refusal.what << ": " << result.error;
        EXPECT_TRUE(result.files.empty()) << refusal.what;
        EXPECT_EQ(ReadFileBytes(dir / "out/good.png"), (StripBytes{'o', 'l', 'd'})) << refusal.what;
        EXPECT_EQ(ReadFileBytes(dir / "out/good.tres"), (StripBytes{'o', 'l', 'd'})) << refusal.what;
    }
    // A default directory iterator marks the end, so this counts the folder's entries: the two old
    // files and no temporary one left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "out"), {}), 2);
}

// The sheet and its description are replaced together: when either cannot
// be written, neither is changed.
TEST_F(EngineExport, AFileThatCannotBeWrittenLeavesBothAsTheyWere) {
    Write({"good.ks", 4, 4, 2, Figure({0, 0, 0})});
    std::filesystem::create_directory(dir.Path() / "out");
    WriteFileBytes(dir / "out/good.png", {'o', 'l', 'd'});
    // A directory cannot be replaced by a file, so only the description fails. The image could be
    // written, and must still keep its old bytes.
    std::filesystem::create_directory(dir.Path() / "out/good.tres");  // in the description's place
    const ExportRequest request{
        Target::Godot4, {dir / "good.ks"}, dir / "out", "good", 10, SheetKind::Packed, 0, {}, {}, {}, {}};
    const exports::ExportResult result = exports::ExportAnimations(request);
    EXPECT_EQ(result.error, "cannot write " + dir / "out/good.tres" + ": is a directory");
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(ReadFileBytes(dir / "out/good.png"), (StripBytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "out"), {}), 2);
}

// Said in the same words as a file that cannot be written.
TEST_F(EngineExport, AFolderThatCannotBeMadeIsSaidAndNothingIsWritten) {
    Write({"good.ks", 4, 4, 2, Figure({0, 0, 0})});
    // An ordinary file stands where the path needs a folder, so "out" cannot be made beneath it.
    WriteFileBytes(dir / "notes.txt", {'n', 'o'});
    const ExportRequest request{
        Target::Godot4, {dir / "good.ks"}, dir / "notes.txt/out", "good", 10, SheetKind::Grid, 0, {}, {}, {}, {}};
    const exports::ExportResult result = exports::ExportAnimations(request);
    EXPECT_EQ(result.error, "cannot make the folder " + dir / "notes.txt/out" + ": not a directory");
    EXPECT_TRUE(result.files.empty());
}

TEST_F(EngineExport, AStripChangedAfterItsCheckIsNotMisread) {
    // A grid reads its frames as it encodes, a packed sheet as it is laid out.
    for (const SheetKind kind : {SheetKind::Grid, SheetKind::Packed}) {
        // Written again each round, because the round before left frames 5 wide in this file.
        Write({"walk.ks", 4, 4, 3, Figure({0, 0, 0})});
        std::string error;
        std::vector<exports::Animation> animations;
        ASSERT_TRUE(exports::ReadSource(dir / "walk.ks", animations, error)) << error;
        // The animations keep the 4 x 4 size read above while the file now holds 5 x 4 frames,
        // which is what the later read has to notice.
        WriteFileBytes(dir / "walk.ks", BuildStrip(5, 4, 3));  // frames of another size
        std::optional<exports::SpriteSheet> sheet = exports::LayOutSheet(animations, kind, {}, 0, error);
        // A grid needs only sizes and counts, so its layout succeeds and the change comes out in
        // EncodeSheet. Packing has to see pixels to trim them, so the layout itself fails. The
        // message is the same either way.
        EXPECT_EQ(sheet.has_value(), kind == SheetKind::Grid);
        if (sheet) {
            EXPECT_FALSE(exports::EncodeSheet(*sheet, error));
        }
        EXPECT_EQ(error, dir / "walk.ks" + ": frame 0 changed while it was read");
    }
}

TEST_F(EngineExport, ExportingAgainReplacesEachFileWhole) {
    Write({"big.ks", 20, 20, 9, Figure({0, 0, 0})});
    Write({"small.ks", 5, 5, 1, Figure({0, 0, 0})});
    // The small export goes once over the larger one and once into an empty folder, under the same
    // name. Equal bytes show that nothing of the larger files remains past the end of the smaller,
    // and that the same input gives the same output.
    for (const auto& [source, folder] :
         {std::pair{"big.ks", "out"}, std::pair{"small.ks", "out"}, std::pair{"small.ks", "fresh"}}) {
        const ExportRequest request{
            Target::Aseprite, {dir / source}, dir / folder, "walk", 10, SheetKind::Grid, 0, {}, kMeta, {}, {}};
        ASSERT_EQ(exports::ExportAnimations(request).error, "") << source;
    }
    EXPECT_EQ(ReadFileBytes(dir / "out/walk.png"), ReadFileBytes(dir / "fresh/walk.png"));
    EXPECT_EQ(ReadFileBytes(dir / "out/walk.json"), ReadFileBytes(dir / "fresh/walk.json"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "out"), {}), 2);
}

TEST_F(EngineExport, AModelGivenByItsTwoStripsIsMoveAndJump) {
    Write({"walk.ks", 6, 5, 3, Figure({0, 0, 0})});
    Write({"leap.ks", 6, 5, 2, Figure({0, 0, 0}, 7)});
    ExportRequest request{Target::Godot4, {}, dir / "out", "hero", 10, SheetKind::Grid, 0, {}, kMeta, {}, {}};
    // The names and looping come from each strip's place in the pair, not from its file: walk.ks
    // becomes "move" and leap.ks "jump".
    request.model = exports::ModelStrips{dir / "walk.ks", dir / "leap.ks"};
    const exports::ExportResult result = exports::ExportAnimations(request);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.files, (std::vector<std::string>{dir / "out/hero.png", dir / "out/hero.tres"}));
    Rgba sheet;
    const ReadExport read = ReadBack(Target::Godot4, result, sheet);
    ASSERT_EQ(read.animations.size(), 2u);
    EXPECT_EQ(read.animations[0].name, "move");
    EXPECT_TRUE(read.animations[0].loops);
    EXPECT_EQ(read.animations[0].frames.size(), 3u);
    EXPECT_EQ(read.animations[1].name, "jump");
    EXPECT_FALSE(read.animations[1].loops);
    EXPECT_EQ(read.animations[1].frames.size(), 2u);
}

TEST_F(EngineExport, ProgressIsToldEachStepAndAStopAtAnyWritesNothing) {
    Write({"walk.ks", 6, 5, 3, Figure({0, 0, 0})});
    Write({"leap.ks", 6, 5, 2, Figure({0, 0, 0}, 7)});
    using Step = std::pair<exports::ExportStep, std::size_t>;  // and how many were done
    // Reading is told at its start and its end; the other steps are told once, before any of their
    // work is counted as done.
    const std::vector<Step> all = {{exports::ExportStep::Reading, 0},
                                   {exports::ExportStep::Reading, 2},
                                   {exports::ExportStep::LayingOut, 0},
                                   {exports::ExportStep::Encoding, 0},
                                   {exports::ExportStep::Writing, 0}};
    // Round `stop` refuses at call stop + 1: with 0 the first call ends the export, with 4 the one
    // for Writing does. The last round, 5, refuses none and runs to the end.
    for (std::size_t stop = 0; stop <= all.size(); ++stop) {
        SCOPED_TRACE(stop);
        // The folder must be absent at the start of each round, or its presence afterwards would
        // say nothing about that round.
        std::filesystem::remove_all(dir.Path() / "out");
        std::vector<Step> told;
        ExportRequest request{
            Target::Aseprite, {dir / "leap.ks"}, dir / "out", "", 10, SheetKind::Packed, 0, {}, kMeta, {}, {}};
        request.model = exports::ModelStrips{dir / "walk.ks", dir / "leap.ks"};
        request.progress = [&](exports::ExportStep step, std::size_t done, std::size_t total) {
            told.emplace_back(step, done);
            // Reading counts sources, the model's pair as one and leap.ks as the other; later
            // steps count frames, 3 + 2 from the model and 2 from leap.ks.
            EXPECT_EQ(total, step == exports::ExportStep::Reading ? 2u : 7u);
            return told.size() <= stop;
        };
        const exports::ExportResult result = exports::ExportAnimations(request);
        // The refused call is itself recorded and no call may follow it. With stop = 2 the list
        // ends at LayingOut, three entries long.
        EXPECT_EQ(told, std::vector<Step>(all.begin(), all.begin() + std::ptrdiff_t(std::min(stop + 1, all.size()))));
        if (stop < all.size()) {
            EXPECT_EQ(result.error, "cancelled");
            // This holds even for a stop at Writing: that step is told before the output folder is
            // made.
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out")) << "something was written";
        } else {
            EXPECT_EQ(result.error, "");
            // The model's move and jump, and leap.ks again under its own name; one file may serve
            // twice as long as the animations' names differ.
            EXPECT_EQ(result.animations, 3u);
            EXPECT_TRUE(FileExists(dir / "out/leap.json")) << "named after the first source";
        }
    }
}

}  // namespace
