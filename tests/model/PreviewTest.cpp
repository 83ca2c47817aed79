// The Preview dialog as the user drives it: arrows and ticks on the virtual
// clock against the stage, the commands its sound players send (from the MCI
// layer's own record), what it draws, and what SDL's disk driver hears.
#include "model/Preview.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "model/VelmoraDlg.h"
#include "model/WalkGif.h"
#include "platform/audio/SoundFixtures.h"
#include "platform/mmsystem/CommandRecord.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"
#include "sound/WaveVolume.h"
#include "support/AnimationReader.h"
#include "support/LayoutChecks.h"
#include "support/PngBuilder.h"
#include "support/StripBuilder.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using platform::gdi::Blue;
using platform::gdi::Pixel;
using platform::gdi::Red;
using platform::gdi::Surface;
using platform::mmsystem::RecordCommands;
using platform::mmsystem::RecordedCommands;
using platform::mmsystem::SentCommand;
using platform::screen::User;

constexpr auto kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr COLORREF kFront = RGB(200, 30, 30);  // a frame's left half
constexpr COLORREF kBack = RGB(30, 30, 200);   // and its right half
constexpr Pixel kGroundLine = platform::gdi::MakePixel(0x40, 0x40, 0x40);
// The note of a model of 1× with nothing wrong, at the first speed.
constexpr const char* kPlainNote = "6 px/frame \u00b7 1\u00d7 \u00b7 steps looped";

// A COLORREF holds red in its low byte. Taking it apart channel by channel keeps the tests
// independent of the byte order a Pixel uses.
Pixel AsPixel(COLORREF c) { return platform::gdi::MakePixel(GetRValue(c), GetGValue(c), GetBValue(c)); }
// Compares the low 24 bits, so whatever the top byte of a pixel holds cannot make two equal
// colours differ.
bool Same(Pixel a, Pixel b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }
// The stage's backdrop by default: the dialog's colour.
Pixel Face() { return AsPixel(GetSysColor(COLOR_BTNFACE)); }

// 20 × 20 frames: a 2-pixel black border around a square whose left half
// is kFront and right half kBack; frame i's green channel is i, so frames
// are told apart.
COLORREF FramePixel(int frame, int x, int y) {
    // Columns and rows 0, 1, 18 and 19 are border, which leaves a coloured square from 2 to 17: 16
    // × 16, the size the drawing test measures.
    if (x < 2 || y < 2 || x >= 18 || y >= 18) return RGB(0, 0, 0);
    const COLORREF half = x < 10 ? kFront : kBack;
    // The frame number is added to green, so frame 2 of the front half is (200, 32, 30). Red and
    // blue must keep their 200, since Look finds the character by it.
    return RGB(GetRValue(half), BYTE(GetGValue(half) + frame), GetBValue(half));
}

// A strip file is built as its frames' records laid end to end, with nothing before, between or
// after them.
void WriteFramedStrip(const std::string& path, int frames) {
    StripBytes all;
    for (int i = 0; i < frames; ++i) {
        const StripBytes record = StripRecord(20, 20, [i](int x, int y) { return FramePixel(i, x, y); });
        all.insert(all.end(), record.begin(), record.end());
    }
    WriteFileBytes(path, all);
}

// Where the character's colours lie on the stage, and which way it faces.
struct Seen {
    // The minima start at the largest value and the maxima at -1, so the first matching pixel sets
    // all four sides. With no match right stays -1, which is what found() tests.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
    int frontX = -1, backX = -1;                                     // a column of each half, on the middle row
    bool found() const { return right >= 0; }
};

// Takes the bounding box of the pixels whose red or blue is exactly 200, then reads the facing off
// the box's middle row. A fixture drawn in other colours, or one blended while scaling, would not
// be found.
Seen Look(const Surface& stage) {
    Seen seen;
    auto isCharacter = [](Pixel p) { return Red(p) == 200 || Blue(p) == 200; };
    for (int y = 0; y < stage.Height(); ++y)
        for (int x = 0; x < stage.Width(); ++x)
            if (isCharacter(stage.PixelAt(x, y))) {
                seen.left = std::min(seen.left, x), seen.right = std::max(seen.right, x);
                seen.top = std::min(seen.top, y), seen.bottom = std::max(seen.bottom, y);
            }
    if (!seen.found()) return seen;
    const int middle = (seen.top + seen.bottom) / 2;
    // Going left to right, the first column of each half is kept. A 20-pixel frame as drawn has
    // the front from column 2 and the back from 10; mirrored, the back starts at 2 and the front
    // at 10, so comparing frontX with backX tells the facing.
    for (int x = seen.left; x <= seen.right; ++x) {
        const Pixel p = stage.PixelAt(x, middle);
        if (Red(p) == 200 && seen.frontX < 0) seen.frontX = x;
        if (Blue(p) == 200 && seen.backX < 0) seen.backX = x;
    }
    return seen;
}

// Gives each test a folder holding a whole model under the default file names: three move frames,
// six jump frames and two sounds that differ. Tests overwrite or remove files before calling Run,
// since the dialog is created there.
class Preview : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DiskOutput::Get().Mark(); }
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        WriteFramedStrip(dir / "move.ks", 3);
        WriteFramedStrip(dir / "jump.ks", 6);
        WriteSound(dir / "move.wav", kWav, 44100, 2, moveSamples);
        WriteSound(dir / "jump.wav", kWav, 44100, 2, jumpSamples);
        // The wave volume holds the left channel in the low word and the right in the high one, so
        // this is full volume on both. The fade tests compare against it.
        SetWaveVolume(0xFFFFFFFF);
        // Recording has to be on before a dialog opens its sounds, because CommandsTo finds a
        // device by its MCI_OPEN.
        RecordCommands(true);
        // Settings live in the test's own folder, so one test's choices do not reach the next,
        // while several Run calls within a test share them.
        ui::KeepProgramSettingsIn(dir / "settings.ini");
    }
    // The recording and the volume outlive the fixture, so both are put back here even when a test
    // ended early in the middle of a fade.
    void TearDown() override {
        RecordCommands(false);
        SetWaveVolume(0xFFFFFFFF);
    }

    // The script is handed over first because DoModal does not return until the dialog closes, so
    // every script has to end by closing it. Calling Run again replaces the previous dialog. In
    // ModelSources the third field is the jump strip and the fourth the move strip; fields left
    // empty are filled from the folder.
    void Run(std::function<void(User&)> steps, ModelSources fields = {}) {
        screen.Script(std::move(steps));
        dialog.emplace(fields, dir.Path().string());
        dialog->DoModal();
    }
    // Returns a copy, so a state taken before a tick can still be compared with one taken after
    // it.
    StageState State(User& user) {
        return user.Run([&] { return dialog->GetStage()->State(); });
    }

    // The commands sent to the device that opened the file, as (command,
    // flags) pairs, from the first sent after `from` on.
    std::vector<std::pair<UINT, DWORD_PTR>> CommandsTo(const std::string& file, std::size_t from = 0) {
        // The last MCI_OPEN of the file wins. A test that runs several dialogs therefore gets the
        // device of the newest one, and a file that was not opened leaves the id at 0.
        MCIDEVICEID device = 0;
        for (const SentCommand& sent : RecordedCommands())
            if (sent.command == MCI_OPEN && sent.element == file) device = sent.device;
        std::vector<std::pair<UINT, DWORD_PTR>> commands;
        const auto& all = RecordedCommands();
        // MCI_STATUS merely asks a device about itself, so it is left out of the lists compared.
        // Every command that is listed must also have returned 0, the MCI code for success.
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].device == device && all[i].command != MCI_STATUS) {
                commands.emplace_back(all[i].command, all[i].flags);
                EXPECT_EQ(all[i].result, 0u) << "command " << all[i].command << " failed";
            }
        return commands;
    }
    // The length of the record so far. Passed to CommandsTo as `from`, it leaves out whatever was
    // sent before this moment, such as the commands of opening.
    std::size_t Sent(User& user) {
        return user.Run([] { return RecordedCommands().size(); });
    }

    TestScreen screen;
    TempDir dir;
    // Members are destroyed in reverse order, so the dialog goes before the folder it reads and
    // the screen it is shown on. It is optional because the scripts refer to it before it exists.
    std::optional<CPreview> dialog;
    // The move sound lasts many seconds, so it does not reach its end within a test and add
    // another play to the commands compared. The two ramps are built with different numbers so
    // that what is heard can be told apart.
    const std::vector<std::int16_t> moveSamples = Ramp(20 * 44100, 2000, 7);
    const std::vector<std::int16_t> jumpSamples = Ramp(20 * 44100, 5000, 13);
};

using Commands = std::vector<std::pair<UINT, DWORD_PTR>>;
// Starting a sound and stopping one both begin with this rewind, so it shows up ahead of MCI_PLAY
// and ahead of MCI_STOP.
const std::pair<UINT, DWORD_PTR> kRewind{MCI_SEEK, MCI_SEEK_TO_START};

TEST_F(Preview, ArrowsAndTicksWalkTheCharacterAndDriveItsSounds) {
    Run([&](User& user) {
        const StageState start = State(user);
        EXPECT_FALSE(start.walking);
        // Taken once the dialog is up, so the lists below begin with the first key press.
        const std::size_t opened = Sent(user);

        user.Press(VK_RIGHT);
        EXPECT_EQ(State(user).x, start.x) << "a press moves at the next tick";
        user.Advance(CPreview::kStageIntervalMs);
        StageState state = State(user);
        EXPECT_EQ(state.x, start.x + Stage::kDefaultWalkSpeed);
        EXPECT_EQ(state.moveFrame, 1u);
        EXPECT_TRUE(state.walking);
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened), (Commands{kRewind, {MCI_PLAY, MCI_NOTIFY}}))
            << "the move sound loops: its end is to come back";

        user.Press(VK_RIGHT);  // the key repeats
        user.Advance(2 * CPreview::kStageIntervalMs);
        state = State(user);
        EXPECT_EQ(state.x, start.x + 3 * Stage::kDefaultWalkSpeed);
        EXPECT_EQ(state.moveFrame, 0u) << "three frames: 1, 2, 0";
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened).size(), 2u) << "no restart while it walks";

        user.Release(VK_RIGHT);
        // The stage notices the release at its next tick. The character stops there and the fade
        // begins.
        user.Advance(CPreview::kStageIntervalMs);
        EXPECT_FALSE(State(user).walking);
        // 30 ms is part of the way into a fade of kFadeTicks × 10 ms: the volume must be down
        // already, yet no stop may have been sent.
        user.Advance(30);
        EXPECT_LT(GetWaveVolume(), 0xFFFFFFFFu) << "released, the move sound fades";
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened).size(), 2u) << "fading, it still plays";
        // A full fade's length on top of the 30 ms already gone, which passes its end whatever the
        // first step's offset was.
        user.Advance(CPreview::kFadeTicks * 10);
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened),
                  (Commands{kRewind, {MCI_PLAY, MCI_NOTIFY}, kRewind, {MCI_STOP, 0}}));
        EXPECT_EQ(GetWaveVolume(), 0xFFFFFFFFu) << "after the fade the volume is back";

        const std::size_t beforeJump = Sent(user);
        user.Press(VK_UP);
        EXPECT_EQ(State(user).jumpTick, 0u);
        // The jump sound starts on the key press itself, without waiting for a tick. It is played
        // without MCI_NOTIFY because it is not to be started again at its end.
        EXPECT_EQ(CommandsTo(dir / "jump.wav", beforeJump), (Commands{kRewind, {MCI_PLAY, 0}}));
        user.Press(VK_LEFT);
        user.Advance(CPreview::kStageIntervalMs);
        state = State(user);
        EXPECT_EQ(state.facing, Facing::Left);
        // Three steps right and one left in the air: 18 - 6 = 12 pixels, or two steps from the
        // start. Left steers the jump as well as turning the character.
        EXPECT_EQ(state.x, start.x + 2 * Stage::kDefaultWalkSpeed);
        EXPECT_GT(state.lift, 0);
        user.Release(VK_LEFT);
        // With the tick above this makes seven, one more than the six a jump on this model's six
        // jump frames needs to land.
        user.Advance(6 * CPreview::kStageIntervalMs);
        EXPECT_FALSE(State(user).Jumping());
        EXPECT_EQ(State(user).lift, 0);
        user.Press(VK_ESCAPE);
    });
}

// One action of a table row. Press and Release use key and ignore ms; Wait does the opposite.
struct UserStep {
    enum Kind { Press, Release, Wait } kind;
    UINT key = 0;
    std::uint64_t ms = 0;
};
// These builders take the enumerators' names so that a row reads as the user's actions in order.
UserStep Press(UINT key) { return {UserStep::Press, key, 0}; }
UserStep Release(UINT key) { return {UserStep::Release, key, 0}; }
UserStep Wait(std::uint64_t ms) { return {UserStep::Wait, 0, ms}; }

// A row's steps and the state expected right after the last of them. A jump can be read in mid-air
// because no time passes between the steps except in a Wait.
struct StageRow {
    const char* name;
    std::vector<UserStep> steps;
    int dx;  // from where the character started
    Facing facing;
    unsigned moveFrame;
    bool walking;
    bool jumping;
    Commands move;  // sent to the move sound's device after the dialog opened
    Commands jump;
};

TEST_F(Preview, KeysAndTicksAgainstTheStageAndTheSoundCommandsSent) {
    const Commands loop{kRewind, {MCI_PLAY, MCI_NOTIFY}};
    // A walk cut off by a jump ends with the same commands as one that faded out; what differs is
    // that the jump needs no time to pass first.
    const Commands loopThenStop{kRewind, {MCI_PLAY, MCI_NOTIFY}, kRewind, {MCI_STOP, 0}};
    const Commands once{kRewind, {MCI_PLAY, 0}};
    const std::uint64_t tick = CPreview::kStageIntervalMs, fade = CPreview::kFadeTicks * 10;
    // Distances are written for the default speed of 6: three ticks right give 18, and frame 3 of
    // three wraps to 0, while two ticks left give -12 and frame 2. Standing or jumping puts
    // moveFrame back to 0, even after a tick of walking.
    const StageRow rows[] = {
        {"nothing pressed", {Wait(3 * tick)}, 0, Facing::Right, 0, false, false, {}, {}},
        {"Right for a tick", {Press(VK_RIGHT), Wait(tick)}, 6, Facing::Right, 1, true, false, loop, {}},
        {"Right repeating for three ticks",
         {Press(VK_RIGHT), Wait(tick), Press(VK_RIGHT), Wait(tick), Press(VK_RIGHT), Wait(tick)},
         18,
         Facing::Right,
         0,
         true,
         false,
         loop,
         {}},
        {"Right let go: faded, then stopped",
         {Press(VK_RIGHT), Wait(tick), Release(VK_RIGHT), Wait(tick + fade)},
         6,
         Facing::Right,
         0,
         false,
         false,
         loopThenStop,
         {}},
        {"Left for two ticks", {Press(VK_LEFT), Wait(2 * tick)}, -12, Facing::Left, 2, true, false, loop, {}},
        {"Up", {Press(VK_UP)}, 0, Facing::Right, 0, false, true, {}, once},
        {"Up while walking",
         {Press(VK_RIGHT), Wait(tick), Press(VK_UP)},
         6,
         Facing::Right,
         0,
         false,
         true,
         loopThenStop,
         once},
        {"Up, steered left", {Press(VK_UP), Press(VK_LEFT), Wait(tick)}, -6, Facing::Left, 0, false, true, {}, once},
        {"Up, landed", {Press(VK_UP), Wait(6 * tick)}, 0, Facing::Right, 0, false, false, {}, once},
    };
    for (const StageRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new dialog, so a jump or a fade left unfinished by one row cannot reach
        // the next.
        Run([&](User& user) {
            // dx is measured from here, which keeps the table free of where the stage happens to
            // place the character.
            const int x = State(user).x;
            const std::size_t opened = Sent(user);
            for (const UserStep& step : row.steps) {
                switch (step.kind) {
                    case UserStep::Press: user.Press(step.key); break;
                    case UserStep::Release: user.Release(step.key); break;
                    case UserStep::Wait: user.Advance(step.ms); break;
                }
            }
            const StageState state = State(user);
            EXPECT_EQ(state.x - x, row.dx);
            EXPECT_EQ(state.facing, row.facing);
            EXPECT_EQ(state.moveFrame, row.moveFrame);
            EXPECT_EQ(state.walking, row.walking);
            EXPECT_EQ(state.Jumping(), row.jumping);
            EXPECT_EQ(CommandsTo(dir / "move.wav", opened), row.move);
            EXPECT_EQ(CommandsTo(dir / "jump.wav", opened), row.jump);
            user.Press(VK_ESCAPE);
        });
    }
}

// Listens to the samples that reach the output, where the tests above check the commands. It
// compares them with the sound files themselves.
TEST_F(Preview, TheMoveSoundIsHeardLoopedWhileWalkingAndTheJumpSoundOnUp) {
    // Replaces the fixture's long sound so that its end, and the restart after it, come while
    // Right is still held.
    WriteSound(dir / "move.wav", kWav, 44100, 2, Head(moveSamples, 4410));  // a tenth of a second
    Run([&](User& user) {
        // Marks the output before the key press, so what is compared next was played because of
        // it.
        std::int64_t mark = DiskOutput::Get().Mark();
        user.Press(VK_RIGHT);
        user.Advance(CPreview::kStageIntervalMs);
        // The first 2048 frames match the file exactly: the sound starts at its beginning and at
        // full volume.
        EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2048), Head(moveSamples, 2048));
        // Its end comes back as a notification and it starts again.
        const auto heard = DiskOutput::Get().WaitForFrames(mark, 6 * 4410);
        // Skips one play's length, 2 × 4410 samples of stereo, then looks for the file's first 512
        // frames again. Searching rather than comparing at a fixed place allows for a gap of any
        // length before the restart.
        EXPECT_NE(
            std::search(heard.begin() + 2 * 4410, heard.end(), moveSamples.begin(), moveSamples.begin() + 2 * 512),
            heard.end())
            << "the move sound did not start again";
        user.Release(VK_RIGHT);
        // The tick on which the stage stops plus the whole fade; after that the output has to be
        // silent before the jump sound is marked.
        user.Advance(CPreview::kStageIntervalMs + CPreview::kFadeTicks * 10);
        EXPECT_TRUE(DiskOutput::Get().SilenceFollows());

        mark = DiskOutput::Get().Mark();
        user.Press(VK_UP);
        EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2048), Head(jumpSamples, 2048));
        user.Press(VK_ESCAPE);
    });
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows()) << "closing stops its sounds";
}

TEST_F(Preview, ClosingDuringAFadeGivesTheVolumeBack) {
    Run([&](User& user) {
        user.Press(VK_RIGHT);
        user.Advance(CPreview::kStageIntervalMs);
        user.Release(VK_RIGHT);
        // One tick to begin the fade and 50 ms into it, which must stay short of the fade's end
        // for the dialog to close in the middle.
        user.Advance(CPreview::kStageIntervalMs + 50);
        // Without this check the last one would also pass if no fade had begun.
        EXPECT_LT(GetWaveVolume(), 0xFFFFFFFFu);
        user.Click(IDOK);
    });
    // Read after DoModal has returned, so it is closing that must restore the volume; no fade step
    // is left to do it.
    EXPECT_EQ(GetWaveVolume(), 0xFFFFFFFFu);
}

TEST_F(Preview, TheCharacterIsDrawnWithBlackLeftOutAndMirroredFacingLeft) {
    Run([&](User& user) {
        Seen seen = Look(user.Pixels(IDC_STAGE));
        ASSERT_TRUE(seen.found());
        // 20 pixels less the 2-pixel border on both sides. The black border is not drawn, so Look
        // does not see it.
        EXPECT_EQ(seen.right - seen.left + 1, 16) << "drawn at its own size";
        EXPECT_EQ(seen.bottom - seen.top + 1, 16);
        EXPECT_LT(seen.frontX, seen.backX) << "facing right, as drawn";
        Surface stage = user.Pixels(IDC_STAGE);
        // Its black border is the backdrop's, and its last coloured row
        // stands on the ground line, one row thick.
        EXPECT_TRUE(Same(stage.PixelAt(seen.left - 1, seen.top), Face()));
        EXPECT_TRUE(Same(stage.PixelAt(seen.left - 2, seen.top - 2), Face()));
        EXPECT_TRUE(Same(stage.PixelAt(seen.left, seen.bottom + 1), kGroundLine)) << "the ground line";
        // 40 columns to the left is well outside the 20-pixel frame, so the line there belongs to
        // the stage and not to the character.
        EXPECT_TRUE(Same(stage.PixelAt(seen.left - 40, seen.bottom + 1), kGroundLine)) << "across the stage";
        EXPECT_TRUE(Same(stage.PixelAt(seen.left, seen.bottom + 2), Face()));
        // The first coloured pixel on the stage is the frame's pixel (2, 2), just inside the
        // border.
        EXPECT_TRUE(Same(stage.PixelAt(seen.left, seen.top), AsPixel(FramePixel(0, 2, 2))));

        user.Press(VK_LEFT);
        user.Advance(CPreview::kStageIntervalMs);
        const Seen left = Look(user.Pixels(IDC_STAGE));
        // The border is equally wide on both sides, so mirroring leaves the coloured box where it
        // was in the frame and its left edge moves by exactly one step.
        EXPECT_EQ(left.left, seen.left - Stage::kDefaultWalkSpeed);
        EXPECT_GT(left.frontX, left.backX) << "facing left, mirrored";
        stage = user.Pixels(IDC_STAGE);
        // Mirrored, the frame's column 2 lands on the right edge of the box. It is frame 1 because
        // one walking tick has passed.
        EXPECT_TRUE(Same(stage.PixelAt(left.right, left.top), AsPixel(FramePixel(1, 2, 2)))) << "frame 1, mirrored";
        user.Press(VK_ESCAPE);
    });
}

TEST_F(Preview, AFrameTallerThanTheStageIsScaledDownInItsRowOrder) {
    // 40 × 400: four bands of 100 rows, top to bottom red, green, blue, white.
    const COLORREF bands[] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 200)};
    // Bands differ from top to bottom, so a frame drawn upside down or with its rows mixed up
    // would show in their order.
    WriteFileBytes(dir / "tall.ks", StripRecord(40, 400, [&](int, int y) { return bands[y / 100]; }));
    Run(
        [&](User& user) {
            const Surface stage = user.Pixels(IDC_STAGE);
            // The stage's rows from the top of the drawn frame down, in one column.
            int column = -1, top = -1;
            for (int y = 0; y < stage.Height() && column < 0; ++y)
                for (int x = 0; x < stage.Width(); ++x)
                    if (Same(stage.PixelAt(x, y), AsPixel(bands[0]))) {
                        // Two columns in from the band's left edge, so that the scan down the
                        // bands does not run along the frame's side.
                        column = x + 2, top = y;
                        break;
                    }
            ASSERT_GE(column, 0);
            std::vector<int> heights(4, 0);
            int width = 0;
            // Counts the red pixels on the first drawn row, which gives the width of the scaled
            // frame.
            for (int x = 0; x < stage.Width(); ++x) width += Same(stage.PixelAt(x, top), AsPixel(bands[0]));
            int y = top;
            // y is carried from one band to the next, so each colour has to begin where the last
            // ended. A band out of order would count 0 rows. When the loop is done y is the row
            // just under the frame, where the ground line is expected.
            for (int band = 0; band < 4; ++band)
                for (; y < stage.Height() && Same(stage.PixelAt(column, y), AsPixel(bands[band])); ++y) ++heights[band];
            const int drawn = heights[0] + heights[1] + heights[2] + heights[3];
            EXPECT_LT(drawn, 400);
            // Scaling 100 rows down need not come out even, so a band may be one row off a quarter
            // of the height.
            for (int h : heights) EXPECT_NEAR(h, drawn / 4, 1) << "bands of one height, in order";
            // The frame is 40 wide and 400 high, so width and height keep their 1 to 10 ratio: 200
            // rows drawn would mean 20 columns.
            EXPECT_EQ(width, 40 * drawn / 400) << "the width shrinks by as much";
            EXPECT_TRUE(Same(stage.PixelAt(column, y), kGroundLine)) << "it stands on the ground line";
            user.Press(VK_ESCAPE);
        },
        {"", "", "", dir / "tall.ks"});
}

TEST_F(Preview, A256PixelModelShowsWholeStandingAndAtTheTopOfItsJumpWithItsScale) {
    // Frames of 256 × 256: a black border of 32, the character inside.
    auto pixel = [](int x, int y) {
        // The character covers 32 to 223 both ways, 192 × 192 pixels, so at a quarter it should
        // measure 48.
        const bool inside = x >= 32 && x < 224 && y >= 32 && y < 224;
        return inside ? (x < 128 ? kFront : kBack) : RGB(0, 0, 0);
    };
    StripBytes strip;
    // Six equal frames serve both strips. The drawn height then stays the same through the jump,
    // and a change in it can only mean that part of the character was cut off.
    for (int i = 0; i < 6; ++i) {
        const StripBytes record = StripRecord(256, 256, pixel);
        strip.insert(strip.end(), record.begin(), record.end());
    }
    WriteFileBytes(dir / "big-move.ks", strip);
    WriteFileBytes(dir / "big-jump.ks", strip);
    Run(
        [&](User& user) {
            EXPECT_EQ(user.Text(IDC_STAGE_NOTE), "6 px/frame \u00b7 \u00bc\u00d7 \u00b7 steps looped");
            const Seen standing = Look(user.Pixels(IDC_STAGE));
            ASSERT_TRUE(standing.found());
            EXPECT_EQ(standing.bottom - standing.top + 1, 192 / 4) << "the character at a quarter";
            int highest = standing.top;
            user.Press(VK_UP);
            // Eight ticks go past the six of the jump, so the rise, the top and the landing are
            // all looked at.
            for (int tick = 0; tick < 8; ++tick) {
                user.Advance(CPreview::kStageIntervalMs);
                const Seen jumping = Look(user.Pixels(IDC_STAGE));
                ASSERT_TRUE(jumping.found());
                EXPECT_EQ(jumping.bottom - jumping.top + 1, 192 / 4) << "its head left the stage at tick " << tick;
                highest = std::min(highest, jumping.top);
            }
            EXPECT_LT(highest, standing.top) << "it jumped";
            // A row above the head is still free at the highest point, so the character does not
            // even touch the top of the picture.
            EXPECT_GT(highest, 0);
            user.Press(VK_ESCAPE);
        },
        {"", "", dir / "big-jump.ks", dir / "big-move.ks"});
}

TEST_F(Preview, TheStageTakesTheRoomAtEverySize) {
    Run([&](User& user) {
        const HWND preview = user.Dialog();
        // The size the dialog opens with. The other sizes are built from it, so the test does not
        // depend on the font or the template's measures.
        const SIZE opened = user.Run([&] {
            const platform::win::Window* window = platform::win::FindWindow(preview);
            return SIZE{window->Width(), window->Height()};
        });
        int stageWidth = 0;
        // The sizes have to be listed from small to large, because each stage width is compared
        // with the one before.
        for (const SIZE size :
             {opened, SIZE{opened.cx + 120, opened.cy + 80}, SIZE{opened.cx + 600, opened.cy + 400}}) {
            user.Resize(size.cx, size.cy);
            EXPECT_EQ(user.Run([&] { return FirstLayoutFault(preview); }), "") << size.cx << " x " << size.cy;
            const Surface stage = user.Pixels(IDC_STAGE);
            EXPECT_GT(stage.Width(), stageWidth) << "the stage grew";
            stageWidth = stage.Width();
            EXPECT_TRUE(Look(stage).found())
                << "the character is drawn on the stage of " << size.cx << " x " << size.cy;
        }
        user.Press(VK_ESCAPE);
    });
}

TEST_F(Preview, AFileThatCannotBeUsedIsNamedAndTheRestPlays) {
    // Plain text in place of a strip: the file exists but is not one, which the note must tell
    // apart from the sound that is missing.
    WriteFileBytes(dir / "jump.ks", {'n', 'o', 't', 'e', 's', ' ', 'o', 'n', ' ', 'a', ' ', 'j', 'u',
                                     'm', 'p', ' ', 'f', 'r', 'o', 'm', ' ', 'h', 'e', 'r', 'e'});
    std::filesystem::remove(dir.Path() / "jump.wav");
    Run([&](User& user) {
        // The faults follow the usual note, each as the file's name and a reason, and they come
        // without a message box.
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE),
                  kPlainNote + std::string("; jump.ks: not a kinestrip file; jump.wav: missing"));
        EXPECT_FALSE(user.MessageBoxOpen());
        const int x = State(user).x;
        user.Press(VK_RIGHT);
        user.Advance(CPreview::kStageIntervalMs);
        EXPECT_EQ(State(user).x, x + Stage::kDefaultWalkSpeed);
        // Right is let go before the jump, so the lift below is that of a jump from standing or
        // stopping and not of a longer walk.
        user.Release(VK_RIGHT);
        user.Press(VK_UP);  // jumps with the move frames, silently
        user.Advance(CPreview::kStageIntervalMs);
        EXPECT_GT(State(user).lift, 0);
        EXPECT_TRUE(Look(user.Pixels(IDC_STAGE)).found());
        user.Press(VK_ESCAPE);
    });
}

TEST_F(Preview, TheStageNamesWhatIsNotChosenAndTheFirstWordsOfWhy) {
    StripBytes cut = StripRecord(20, 20, RGB(1, 2, 3));
    cut.insert(cut.end(), cut.begin(), cut.begin() + 30);
    WriteFileBytes(dir / "cut.ks", cut);
    screen.Script([&](User& user) {
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE),
                  kPlainNote + std::string("; cut.ks: cut short; not chosen: jump.ks, move.wav, jump.wav"));
        const Surface stage = user.Pixels(IDC_STAGE);
        // One pixel in the record's colour is enough: it is found neither in the backdrop nor in
        // the ground line.
        EXPECT_TRUE(std::any_of(stage.Pixels().begin(), stage.Pixels().end(), [](Pixel p) {
            return Same(p, AsPixel(RGB(1, 2, 3)));
        })) << "its whole record still plays";
        user.Press(VK_ESCAPE);
    });
    // Built directly because Run passes the fixture's folder, where the three files expected as
    // not chosen would be found.
    CPreview preview({"", "", "", dir / "cut.ks"}, "");
    preview.DoModal();
}

// Starts from the model dialog, so it covers how the fields and the folder are handed over, which
// the tests that build CPreview themselves pass by.
TEST_F(Preview, TheModelDialogsPreviewPlaysTheFieldsAndTheFolderForEmptyOnes) {
    WriteSound(dir / "other.wav", kWav, 44100, 2, jumpSamples);
    screen.Script([&](User& user) {
        user.Type(IDC_MODEL_FOLDER, dir.Path().string());
        // The one field filled in besides the folder. It must win over the folder's jump.wav,
        // which exists too.
        user.Type(IDC_JUMP_SOUND, dir / "other.wav");
        user.Click(IDC_PREVIEW);
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE), kPlainNote);
        // Escape closes the Preview and the next click closes the model dialog beneath it, so one
        // script drives both.
        user.Press(VK_ESCAPE);
        user.Click(IDOK);
    });
    CVelmoraDlg main;
    main.DoModal();
    std::vector<std::string> opened;
    for (const SentCommand& sent : RecordedCommands())
        if (sent.command == MCI_OPEN) opened.push_back(sent.element);
    // The whole list is compared, so it also shows that the folder's jump.wav was not opened at
    // all.
    EXPECT_EQ(opened, (std::vector<std::string>{dir / "move.wav", dir / "other.wav"}));
}

}  // namespace

namespace {

using Columns = std::pair<int, int>;  // [first, last] of a frame

// A walk of 20 × 20 frames on black: a body above, and in frame i the feet
// of feet[i] down on row 17, the frames' ground row.
void WriteWalk(const std::string& path, const std::vector<std::vector<Columns>>& feet) {
    // The body fills rows 4 to 11 and the feet rows 14 to 17. Rows 18 and 19 stay black, so row 17
    // is the lowest coloured row and the feet alone stand on it; the body must not reach it, or it
    // would leave marks as well.
    StripBytes all;
    for (const std::vector<Columns>& down : feet) {
        const StripBytes record = StripRecord(20, 20, [&](int x, int y) {
            if (y >= 4 && y < 12 && x >= 4 && x < 16) return kFront;
            for (const auto& [first, last] : down)
                if (y >= 14 && y <= 17 && x >= first && x <= last) return kBack;
            return RGB(0, 0, 0);
        });
        all.insert(all.end(), record.begin(), record.end());
    }
    WriteFileBytes(path, all);
}

// One foot down in frames 0 and 1, the other in frames 2 and 3.
const std::vector<std::vector<Columns>> kTwoFeet{{{2, 5}}, {{2, 5}}, {{12, 15}}, {{12, 15}}};
// One foot planted for four frames, drawn 3 pixels further back each frame.
const std::vector<std::vector<Columns>> kStrideOf3{{{14, 17}}, {{11, 14}}, {{8, 11}}, {{5, 8}}};

// The colour of a mark made at the latest tick. Older marks differ from it, which is how Marked
// tells new from faded.
constexpr Pixel kFootprint = platform::gdi::MakePixel(0xE0, 0x3C, 0x14);

}  // namespace

// Adds to the fixture what the ground-line tests need: where the stage lies within its group box,
// and which columns of the ground row carry footprints.
class PreviewStage : public Preview {
protected:
    // The stage's rectangle in the pixels of its group box, and its ground row there.
    RECT StageRect(User& user) {
        // user.Pixels(IDC_STAGE) returns the whole group box, so positions on the stage need this
        // rectangle's left and top added.
        return user.Run([&] { return dialog->GetStageRect(); });
    }
    int GroundRow(User& user) {
        // The dialog counts the ground row from the stage's top, so the stage's own offset is
        // added to get a row of the captured picture.
        return int(StageRect(user).top) + user.Run([&] { return dialog->GetGroundRow(); });
    }
    // The columns of the ground row in a new mark's full colour, or with
    // any mark, however faded.
    std::vector<int> Marked(User& user, bool faded = false) {
        const Surface stage = user.Pixels(IDC_STAGE);
        const RECT r = StageRect(user);
        const int row = GroundRow(user);
        std::vector<int> columns;
        // With faded set, anything on the row that is not the line's colour counts as a mark. That
        // works while the line is shown and nothing else is drawn over the row.
        for (int x = int(r.left); x < int(r.right); ++x)
            if (faded ? !Same(stage.PixelAt(x, row), kGroundLine) : Same(stage.PixelAt(x, row), kFootprint))
                columns.push_back(x);
        return columns;
    }
    void Tick(User& user, int ticks = 1) {
        // The clock is moved one interval at a time, so each tick is handled before the next falls
        // due.
        for (int i = 0; i < ticks; ++i) user.Advance(CPreview::kStageIntervalMs);
    }
    // Both ends are included, as in the column pairs of the walks.
    static std::vector<int> Span(int first, int last) {
        std::vector<int> columns;
        for (int x = first; x <= last; ++x) columns.push_back(x);
        return columns;
    }
};

// Checks one speed in three places: the first word of the note, the distance of one tick and the
// setting kept after closing.
TEST_F(PreviewStage, BracketsSetTheWalkSpeedWhichTheNoteSaysTheStageWalksAndTheSettingsKeep) {
    struct SpeedRow {
        const char* name;
        std::vector<UINT> keys;
        int speed;
    };
    // The speed starts at 6, so ] twice gives 8 and [ once gives 5. The long rows press more often
    // than there are steps left, and the speed has to stop at its limit.
    const SpeedRow rows[] = {
        {"] twice", {VK_OEM_6, VK_OEM_6}, 8},
        {"[ once", {VK_OEM_4}, 5},
        {"[ past the slowest", std::vector<UINT>(10, VK_OEM_4), Stage::kSlowestWalk},
        {"] past the fastest", std::vector<UINT>(30, VK_OEM_6), Stage::kFastestWalk},
    };
    for (const SpeedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row must start from 6 again and not from the speed the row before it kept: after
        // the first row's 8, one [ would otherwise give 7.
        ui::KeepProgramSettingsIn("");
        Run([&](User& user) {
            for (UINT key : row.keys) user.Press(key);
            EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, user.Text(IDC_STAGE_NOTE).find(' ')),
                      std::to_string(row.speed));
            const int x = State(user).x;
            user.Press(VK_RIGHT);
            Tick(user);
            EXPECT_EQ(State(user).x - x, row.speed);
            user.Press(VK_ESCAPE);
        });
        EXPECT_EQ(ui::ProgramSettings().Number("preview.walkSpeed", 0, 0, 100), row.speed);
    }
    // The next Preview walks at the speed kept.
    Run([&](User& user) {
        // The last row left the fastest speed behind, so this check depends on the order of the
        // table.
        EXPECT_EQ(user.Run([&] { return dialog->GetStage()->WalkSpeed(); }), Stage::kFastestWalk);
        user.Press(VK_ESCAPE);
    });
}

TEST_F(PreviewStage, AScaledModelWalksItsFramePixelsAndMarksItsFeetAtTheStagesScale) {
    // 256 × 256 frames are drawn at ¼: 6 frame pixels a frame are 1.5 on the
    // stage, and feet on columns 32 to 223 touch stage columns 8 to 55.
    StripBytes strip;
    for (int i = 0; i < 4; ++i) {
        const StripBytes record = StripRecord(
            256, 256, [](int x, int y) { return x >= 32 && x < 224 && y >= 32 && y < 224 ? kFront : RGB(0, 0, 0); });
        strip.insert(strip.end(), record.begin(), record.end());
    }
    WriteFileBytes(dir / "big.ks", strip);
    Run(
        [&](User& user) {
            const int x = State(user).x;
            user.Press(VK_RIGHT);
            Tick(user);
            // 6 frame pixels at a quarter are 1.5 on the stage. The first tick shows 1 and the
            // half is kept for the next.
            EXPECT_EQ(State(user).x - x, 1) << "half a pixel carried";
            // Read after the tick, because the mark is made where the character stands now.
            // State().x counts from the stage's left edge.
            const int left = int(StageRect(user).left) + State(user).x;
            // The block reaches down with its full width, so the whole of it counts as feet:
            // columns 32 / 4 = 8 to 223 / 4 = 55.
            EXPECT_EQ(Marked(user), Span(left + 8, left + 55));
            Tick(user, 3);
            // Positions run 1.5, 3, 4.5, 6, so after four ticks nothing is lost. Dropping the half
            // each time would have given 4.
            EXPECT_EQ(State(user).x - x, 4 * 6 / 4);
            user.Press(VK_ESCAPE);
        },
        {"", "", "", dir / "big.ks"});
}

TEST_F(PreviewStage, FootprintsMarkTheGroundLineWhereTheFeetTouchAndFadeInASecond) {
    WriteWalk(dir / "move.ks", kTwoFeet);
    Run([&](User& user) {
        const int left = int(StageRect(user).left);
        // The frame's left edge in the captured picture before the first step. All the expected
        // columns are counted from it.
        const int x = left + State(user).x;
        EXPECT_TRUE(Marked(user).empty()) << "standing, no marks";
        user.Press(VK_RIGHT);
        Tick(user);  // frame 1: the first foot, 6 pixels on
        // Frame 1 has its foot on columns 2 to 5 and stands 6 pixels on, so the mark covers x + 8
        // to x + 11.
        EXPECT_EQ(Marked(user), Span(x + 6 + 2, x + 6 + 5));
        Tick(user);  // frame 2: the other foot; the first mark fades
        // At 12 pixels on, the other foot's columns 12 to 15 give x + 24 to x + 27. The first mark
        // is no longer in the full colour and so is not listed.
        EXPECT_EQ(Marked(user), Span(x + 12 + 12, x + 12 + 15));
        const Pixel faded = user.Pixels(IDC_STAGE).PixelAt(x + 6 + 2, GroundRow(user));
        EXPECT_FALSE(Same(faded, kFootprint));
        EXPECT_FALSE(Same(faded, kGroundLine)) << "a mark of a tick ago still shows";
        EXPECT_GT(Red(faded), Red(kGroundLine));
        // Footprints lie on the line and the rows under it, not above it.
        const Surface stage = user.Pixels(IDC_STAGE);
        // The marks are kFootprintRows deep counting the ground row itself, so the last marked row
        // is one less than that below it.
        EXPECT_TRUE(Same(stage.PixelAt(x + 12 + 12, GroundRow(user) + CPreview::kFootprintRows - 1), kFootprint));
        EXPECT_FALSE(Same(stage.PixelAt(x + 12 + 12, GroundRow(user) + CPreview::kFootprintRows), kFootprint));
        user.Release(VK_RIGHT);
        // No new marks are made while standing, so after this many ticks even the latest one must
        // be gone from every column of the stage.
        Tick(user, int(Stage::kFootprintTicks));
        const Surface later = user.Pixels(IDC_STAGE);
        for (int column = left; column < int(StageRect(user).right); ++column)
            ASSERT_TRUE(Same(later.PixelAt(column, GroundRow(user)), kGroundLine)) << "a mark outlived its second";

        user.Press('F');
        user.Press(VK_RIGHT);
        Tick(user);
        EXPECT_TRUE(Marked(user).empty()) << "F hides them";
        EXPECT_FALSE(user.Run([&] { return dialog->GetChoices().footprints; }));
        user.Press('F');
        // No tick passes between the two presses of F, so these marks were made while they were
        // hidden: F changes what is drawn, not what is kept.
        EXPECT_FALSE(Marked(user).empty()) << "and shows them again";
        user.Release(VK_RIGHT);

        user.Press('G');
        // Waits until the marks of the last walk have run out, so that only the line itself is in
        // question.
        Tick(user, int(Stage::kFootprintTicks));
        EXPECT_TRUE(Same(user.Pixels(IDC_STAGE).PixelAt(left + 1, GroundRow(user)), Face())) << "G hides the line";
        user.Press('G');
        // With the line off the row shows the backdrop; pressing G again brings the line back
        // without waiting for a tick.
        EXPECT_TRUE(Same(user.Pixels(IDC_STAGE).PixelAt(left + 1, GroundRow(user)), kGroundLine));
        user.Press(VK_ESCAPE);
    });
}

TEST_F(PreviewStage, FitSpeedKeepsAPlantedFootStillWhereAnotherSpeedSmearsIt) {
    WriteWalk(dir / "move.ks", kStrideOf3);
    Run([&](User& user) {
        const int x = int(StageRect(user).left) + State(user).x;
        user.Press(VK_RIGHT);
        Tick(user, 3);
        const std::vector<int> smeared = Marked(user, true);
        // Frames 1, 2 and 3 stand at 6, 12 and 18 with the foot starting at 11, 8 and 5: marks
        // from 17, 20 and 23, the last ending at 26. One foot 4 pixels wide has smeared over 10
        // columns.
        EXPECT_EQ(smeared.front(), x + 6 + 11);
        EXPECT_EQ(smeared.back(), x + 18 + 8) << "at 6 px/frame the foot slides 3 pixels a frame";
        user.Release(VK_RIGHT);
        // The smeared marks have to be gone first, since the next reading counts faded marks too.
        Tick(user, int(Stage::kFootprintTicks) + 1);
        user.Press(VK_OEM_PLUS);
        // The note gives the speed measured from the frames, with a decimal, and then the whole
        // number the stage now walks at.
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, 32), "fitted 3.0 px/frame; 3 px/frame ");
        const int start = int(StageRect(user).left) + State(user).x;
        user.Press(VK_RIGHT);
        Tick(user, 3);
        // At 3 pixels a tick the foot starts at 3 + 11, 6 + 8 and 9 + 5, which is 14 each time, so
        // three ticks of marks fall on the same four columns.
        EXPECT_EQ(Marked(user, true), Span(start + 14, start + 17)) << "fitted, the planted foot stays put";
        user.Press(VK_ESCAPE);
    });
    EXPECT_EQ(ui::ProgramSettings().Number("preview.walkSpeed", 0, 0, 100), 3);
}

// The steps are taken from the frames: a foot comes down where one frame has it on the ground and
// the frame before did not.
TEST_F(PreviewStage, OnContactTheMoveSoundPlaysOnceEachTimeAFootComesDown) {
    WriteWalk(dir / "move.ks", kTwoFeet);
    Run([&](User& user) {
        const std::size_t opened = Sent(user);
        user.Press('S');
        EXPECT_NE(user.Text(IDC_STAGE_NOTE).find("steps on contact"), std::string::npos);
        user.Press(VK_RIGHT);
        Tick(user, 4);  // frames 1, 2, 3, 0: feet come down in 2 and 0
        // Each step rewinds and plays once, without MCI_NOTIFY, so its end does not start the
        // sound again as it does when looped.
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened), (Commands{kRewind, {MCI_PLAY, 0}, kRewind, {MCI_PLAY, 0}}));
        user.Release(VK_RIGHT);
        Tick(user, 3);
        // Still the four commands of the two steps: stopping neither plays a step for the standing
        // frame nor sends the stop that ends a looped walk.
        EXPECT_EQ(CommandsTo(dir / "move.wav", opened).size(), 4u) << "standing, no step and no fade";
        user.Press(VK_ESCAPE);
    });
    EXPECT_EQ(ui::Settings(dir / "settings.ini").Text("preview.stepSound", ""), "on-contact")
        << "in the file as the Preview closes";
    // The next Preview steps on contact too, as its menu says.
    Run([&](User& user) {
        user.RightClickOn(IDC_STAGE);
        const std::vector<platform::win::MenuItem> steps = user.PopupMenu("Step sound");
        ASSERT_EQ(steps.size(), 2u);
        // The menu lists looped first and on contact second. The check mark has moved to the
        // second because the choice was read back from the settings.
        EXPECT_FALSE(steps[0].flags & MF_CHECKED);
        EXPECT_TRUE(steps[1].flags & MF_CHECKED);
        user.ChooseFromPopupMenu(kStepsLooped);
        EXPECT_NE(user.Text(IDC_STAGE_NOTE).find("steps looped"), std::string::npos);
        user.Press(VK_ESCAPE);
    });
}

TEST_F(PreviewStage, TheBackdropIsTheDialogColourACheckerboardOrAPictureFillingTheStage) {
    // A picture of 2 × 2: red, green above blue, white.
    PngRecipe recipe;
    recipe.width = 2, recipe.height = 2;
    // Three bytes a pixel, row by row from the top. With four different colours a picture turned
    // or mirrored would put the wrong one in a corner.
    recipe.samples = {200, 0, 0, 0, 200, 0, 0, 0, 200, 255, 255, 255};
    WriteFileBytes(dir / "backdrop.png", BuildPng(recipe));
    Run([&](User& user) {
        const RECT r = StageRect(user);
        // Captures the stage anew at each call, so a reading after a menu choice shows that
        // choice. Coordinates count from the stage's own corner.
        auto at = [&](int x, int y) { return user.Pixels(IDC_STAGE).PixelAt(int(r.left) + x, int(r.top) + y); };
        const int width = int(r.right - r.left), height = int(r.bottom - r.top);
        EXPECT_TRUE(Same(at(0, 0), Face()));

        user.RightClickOn(IDC_STAGE);
        user.ChooseFromPopupMenu(kBackdropCheckerboard);
        EXPECT_TRUE(Same(at(0, 0), platform::gdi::MakePixel(0xFF, 0xFF, 0xFF)));
        // Eight pixels along lies a grey square, and eight down from there a white one again, so
        // the squares alternate both ways.
        EXPECT_TRUE(Same(at(8, 0), platform::gdi::MakePixel(0xCC, 0xCC, 0xCC)));
        EXPECT_TRUE(Same(at(8, 8), platform::gdi::MakePixel(0xFF, 0xFF, 0xFF)));

        user.RightClickOn(IDC_STAGE);
        user.ChooseFromPopupMenu(kBackdropPicture);
        // The request is for a file to open, not one to save.
        EXPECT_FALSE(user.FileDialog(dir / "backdrop.png").save);
        // Read one pixel in from each edge: the 2 × 2 picture is stretched over the whole stage,
        // so every corner shows a colour of its own.
        EXPECT_TRUE(Same(at(1, 1), platform::gdi::MakePixel(200, 0, 0)));
        EXPECT_TRUE(Same(at(width - 2, 1), platform::gdi::MakePixel(0, 200, 0)));
        EXPECT_TRUE(Same(at(1, height - 2), platform::gdi::MakePixel(0, 0, 200)));
        EXPECT_TRUE(Same(at(width - 2, height - 2), platform::gdi::MakePixel(255, 255, 255)));
        EXPECT_TRUE(Same(at(1, GroundRow(user) - int(r.top)), kGroundLine)) << "the ground line lies over it";
        EXPECT_TRUE(Look(user.Pixels(IDC_STAGE)).found()) << "and the character";

        // A picture resized with the stage fills it again.
        const HWND preview = user.Dialog();
        const SIZE size = user.Run([&] {
            const platform::win::Window* window = platform::win::FindWindow(preview);
            return SIZE{window->Width(), window->Height()};
        });
        user.Resize(size.cx + 100, size.cy + 60);
        // Resizing changes the stage's rectangle, so it is read again; the old one's corner would
        // lie inside the stage.
        const RECT grown = StageRect(user);
        EXPECT_TRUE(Same(user.Pixels(IDC_STAGE).PixelAt(int(grown.right) - 2, int(grown.bottom) - 2),
                         platform::gdi::MakePixel(255, 255, 255)));
        user.Press(VK_ESCAPE);
    });
    EXPECT_EQ(ui::ProgramSettings().Text("preview.backdrop", ""), "picture");
    EXPECT_EQ(ui::ProgramSettings().Text("preview.picture", ""), dir / "backdrop.png");

    // Kept: the next Preview shows it; a picture gone is named in the note.
    std::filesystem::remove(dir.Path() / "backdrop.png");
    Run([&](User& user) {
        // The setting still names the picture although the file is gone. The dialog opens all the
        // same, gives the reason in the note and falls back on its own colour.
        EXPECT_NE(user.Text(IDC_STAGE_NOTE).find("; backdrop.png: "), std::string::npos) << user.Text(IDC_STAGE_NOTE);
        EXPECT_TRUE(Same(user.Pixels(IDC_STAGE).PixelAt(int(StageRect(user).left), int(StageRect(user).top)), Face()));
        user.Press(VK_ESCAPE);
    });
}

// The pixels of a GIF's frame that differ from what the stage drew in r.
int PixelsDiffering(const ShownAnimation& shown, const ShownFrame& frame, const Surface& drawn, const RECT& r) {
    int differing = 0;
    for (std::uint32_t y = 0; y < shown.height; ++y)
        for (std::uint32_t x = 0; x < shown.width; ++x) {
            const auto rgba = shown.At(frame, x, y);
            // Adds 1 for each pixel that differs. r moves the GIF's coordinates to the stage's
            // place in the captured group box, so the callers first check that the GIF and r are
            // of one size.
            differing += !Same(drawn.PixelAt(int(r.left + LONG(x)), int(r.top + LONG(y))),
                               platform::gdi::MakePixel(rgba[0], rgba[1], rgba[2]));
        }
    return differing;
}

std::optional<ShownAnimation> ReadGifFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes here, and judging them is left to ReadGif and
    // its error.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return ReadGif(bytes, error);
}

TEST_F(PreviewStage, SaveAsGifRecordsTheWalkRightThenLeftAsTheStageDrawsIt) {
    WriteWalk(dir / "move.ks", kTwoFeet);
    const std::string gif = dir / "walk.gif";
    // Something already stands under the chosen name, so saving has to replace it for the result
    // to be readable as a GIF.
    WriteFileBytes(gif, {'o', 'l', 'd'});
    std::vector<Surface> drawn;
    RECT r{};
    Run([&](User& user) {
        // Kept outside the script because the frames are compared after the dialog has closed.
        r = StageRect(user);
        user.RightClickOn(IDC_STAGE);
        // A patterned backdrop makes the comparison cover more than one flat colour behind the
        // character.
        user.ChooseFromPopupMenu(kBackdropCheckerboard);
        user.RightClickOn(IDC_STAGE);
        user.ChooseFromPopupMenu(kSaveGif);
        const platform::screen::FileRequest request = user.FileDialog(gif);
        EXPECT_TRUE(request.save);
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, 14), "saved walk.gif");
        // The same walk on the stage itself, tick by tick.
        user.Press(VK_RIGHT);
        // Repeats the recorded walk from where the character stands after saving. If making the
        // GIF had moved it, or the turn came at another tick, the frames below would differ.
        for (unsigned tick = 0; tick < kRecordedTicks; ++tick) {
            if (tick == kRecordedTicks / 2) {
                user.Release(VK_RIGHT);
                user.Press(VK_LEFT);
            }
            Tick(user);
            drawn.push_back(user.Pixels(IDC_STAGE));
        }
        user.Press(VK_ESCAPE);
    });
    std::string error;
    const std::optional<ShownAnimation> shown = ReadGifFile(gif, error);
    ASSERT_TRUE(shown) << error;
    ASSERT_EQ(shown->width, std::uint32_t(r.right - r.left));
    ASSERT_EQ(shown->height, std::uint32_t(r.bottom - r.top));
    ASSERT_EQ(shown->frames.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // A GIF counts time in hundredths of a second, so this is ten of them.
        EXPECT_NEAR(shown->frames[i].duration, 0.1, 1e-9);
        // Not one pixel may differ, so the GIF's colours have to be exact and not merely close.
        EXPECT_EQ(PixelsDiffering(*shown, shown->frames[i], drawn[i], r), 0) << "frame " << i;
    }
    // The walk went right, then came back left past where it turned.
    const Seen first = Look(drawn.front()), turn = Look(drawn[kRecordedTicks / 2 - 1]), last = Look(drawn.back());
    EXPECT_LT(first.left, turn.left);
    EXPECT_LT(last.left, turn.left);
}

TEST_F(PreviewStage, RecordingKeepsWhatTheStageShowedWhileTheKeysWereHeld) {
    WriteWalk(dir / "move.ks", kTwoFeet);
    const std::string gif = dir / "recorded.gif";
    std::vector<Surface> drawn;
    RECT r{};
    Run([&](User& user) {
        r = StageRect(user);
        // R starts the recording and, pressed again below, ends it and asks for a file name.
        user.Press('R');
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, 10), "recording:") << user.Text(IDC_STAGE_NOTE);
        user.Press(VK_RIGHT);
        // Three ticks of walking, three with a jump begun, one to the left and three with no key
        // held: ten frames, so the recording has to follow every kind of movement and the pauses
        // too.
        for (int tick = 0; tick < 6; ++tick) {
            if (tick == 3) user.Press(VK_UP);
            Tick(user);
            drawn.push_back(user.Pixels(IDC_STAGE));
        }
        user.Release(VK_RIGHT);
        user.Press(VK_LEFT);
        Tick(user);
        drawn.push_back(user.Pixels(IDC_STAGE));
        user.Release(VK_LEFT);
        for (int tick = 0; tick < 3; ++tick) {
            Tick(user);
            drawn.push_back(user.Pixels(IDC_STAGE));
        }
        user.Press('R');
        user.FileDialog(gif);
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, 18), "saved recorded.gif") << user.Text(IDC_STAGE_NOTE);
        user.Press(VK_ESCAPE);
    });
    std::string error;
    const std::optional<ShownAnimation> shown = ReadGifFile(gif, error);
    ASSERT_TRUE(shown) << error;
    // One frame for each tick between the two presses of R, with none added at the start or the
    // end.
    ASSERT_EQ(shown->frames.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(PixelsDiffering(*shown, shown->frames[i], drawn[i], r), 0) << "frame " << i;
    // It walked right, jumped, and turned: the frames are not all one.
    EXPECT_GT(PixelsDiffering(*shown, shown->frames.front(), drawn.back(), r), 0);
}

TEST_F(PreviewStage, AGifThatCannotBeWrittenIsSaidAndLeavesNothing) {
    std::filesystem::create_directory(dir.Path() / "walk.gif");  // a name a file cannot take
    Run([&](User& user) {
        user.Press(VK_APPS);  // the menu key: the stage's menu wherever the focus is
        ASSERT_TRUE(user.PopupMenuOpen());
        user.ChooseFromPopupMenu(kSaveGif);
        user.FileDialog(dir / "walk.gif");
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE).substr(0, 10), "not saved:") << user.Text(IDC_STAGE_NOTE);
        EXPECT_FALSE(user.MessageBoxOpen());
        user.RightClickOn(IDC_STAGE);
        user.ChooseFromPopupMenu(kSaveGif);
        user.FileDialog(std::nullopt);  // cancelled: nothing said, nothing written
        // The note is plain again, so the earlier failure is no longer shown once a new save has
        // been called off.
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE), kPlainNote);
        user.Press(VK_ESCAPE);
    });
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "walk.gif"));
    std::filesystem::remove(dir.Path() / "settings.ini");  // the Preview's choices, saved as it closed
    // The five are the fixture's two strips and two sounds and the walk.gif folder. Anything more
    // would be a file left over from the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 5) << "nothing left beside them";
}
