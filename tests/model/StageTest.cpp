// The Preview's stage stepped by hand: key presses and ticks against where
// the character stands, which way it faces, its frame and the sound cues.
#include "model/Stage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input to the stage. The test loop hands Press and Release their key; a Tick has none, so its
// key stays 0.
struct Step {
    enum Kind { Press, Release, Tick } kind;
    UINT key = 0;
};
constexpr Step Down(UINT key) { return {Step::Press, key}; }
constexpr Step Up(UINT key) { return {Step::Release, key}; }
constexpr Step kTick{Step::Tick};

// count must not be negative: the cast to std::size_t would turn it into a huge length.
std::vector<Step> Ticks(int count) { return std::vector<Step>(std::size_t(count), kTick); }

// Joins single steps and runs of ticks in the order given: {{Down(VK_RIGHT)}, Ticks(4)} becomes
// five steps, the press first.
std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// 100 pixels wide, frames 10 wide: the character starts at 45.
constexpr StageLayout kLayout{100, 10, 10, 30, 3, 6, {}};

struct Case {
    const char* name;
    std::vector<Step> steps;
    StageState after;
    // The cues of the whole run in the order they came, not just those of the last step.
    std::vector<SoundCue> cues;
    StageLayout layout = kLayout;
};

// An empty jumpTick means the character is on the ground, 0 that the jump has just begun. The lift
// is 0 in both, so only the tick tells them apart.
StageState At(int x, Facing facing, bool walking, unsigned moveFrame, std::optional<unsigned> jumpTick = {},
              int lift = 0) {
    StageState state;
    state.x = x;
    state.lift = lift;
    state.facing = facing;
    state.walking = walking;
    state.moveFrame = moveFrame;
    state.jumpTick = jumpTick;
    return state;
}

std::string Describe(const StageState& s) {
    return "x " + std::to_string(s.x) + ", lift " + std::to_string(s.lift) +
           (s.facing == Facing::Left ? ", left" : ", right") + (s.walking ? ", walking" : ", standing") +
           ", move frame " + std::to_string(s.moveFrame) +
           (s.jumpTick ? ", jump tick " + std::to_string(*s.jumpTick) : std::string());
}

using enum SoundCue;
constexpr Facing R = Facing::Right;
constexpr Facing L = Facing::Left;

// The stop and its FadeMove come with a tick, as Release takes no cue list, so a release and a new
// press between two ticks leave the loop running. A tap shorter than a tick still takes its step.
// The up key starts the jump in the press itself, and StopMove goes out before PlayJump if the
// character was walking.
TEST(Stage, KeysAndTicksMoveTheCharacterAndCueItsSounds) {
    // x moves 6 a tick and is kept within 0 and 100 - 10 = 90: from 45, seven ticks right reach 87
    // and the eighth ends at 90. The move frame counts on at the edge and wraps after 3, so 20
    // ticks end on frame 20 % 3 = 2. The lifts fit 4 × 30 × t × (6 - t) / 36, truncated: 16 at t =
    // 1, 26 at 2 and 30 at 3.
    const Case cases[] = {
        {"standing still", Ticks(3), At(45, R, false, 0), {}},
        {"a tap between ticks takes one step", {Down(VK_RIGHT), Up(VK_RIGHT), kTick}, At(51, R, true, 1), {LoopMove}},
        {"and the next tick stops and fades",
         {Down(VK_RIGHT), Up(VK_RIGHT), kTick, kTick},
         At(51, R, false, 0),
         {LoopMove, FadeMove}},
        {"held, it walks a step and a frame a tick",
         Join({{Down(VK_RIGHT)}, Ticks(4)}),
         At(69, R, true, 1),
         {LoopMove}},
        {"a repeating key walks on without a stop",
         {Down(VK_RIGHT), kTick, Up(VK_RIGHT), Down(VK_RIGHT), kTick},
         At(57, R, true, 2),
         {LoopMove}},
        {"left walks left, facing left", Join({{Down(VK_LEFT)}, Ticks(2)}), At(33, L, true, 2), {LoopMove}},
        {"of two held arrows the last pressed leads",
         {Down(VK_RIGHT), Down(VK_LEFT), kTick},
         At(39, L, true, 1),
         {LoopMove}},
        {"letting go of it hands over to the other",
         {Down(VK_RIGHT), Down(VK_LEFT), kTick, Up(VK_LEFT), kTick},
         At(45, R, true, 2),
         {LoopMove}},
        {"it stops at the right edge", Join({{Down(VK_RIGHT)}, Ticks(20)}), At(90, R, true, 2), {LoopMove}},
        {"and at the left edge", Join({{Down(VK_LEFT)}, Ticks(20)}), At(0, L, true, 2), {LoopMove}},
        {"up jumps at once", {Down(VK_UP)}, At(45, R, false, 0, 0), {PlayJump}},
        {"along an arc", {Down(VK_UP), kTick}, At(45, R, false, 0, 1, 16), {PlayJump}},
        {"highest in the middle", Join({{Down(VK_UP)}, Ticks(3)}), At(45, R, false, 0, 3, 30), {PlayJump}},
        {"and lands after its frames", Join({{Down(VK_UP)}, Ticks(6)}), At(45, R, false, 0), {PlayJump}},
        {"up in the air does not jump again",
         {Down(VK_UP), kTick, Down(VK_UP)},
         At(45, R, false, 0, 1, 16),
         {PlayJump}},
        {"a jump from walking stops the move sound",
         {Down(VK_RIGHT), kTick, Down(VK_UP)},
         At(51, R, false, 0, 0),
         {LoopMove, StopMove, PlayJump}},
        {"the arrows steer in the air",
         {Down(VK_UP), Down(VK_LEFT), kTick, kTick},
         At(33, L, false, 0, 2, 26),
         {PlayJump}},
        {"landing with an arrow held walks on",
         Join({{Down(VK_RIGHT), kTick, Down(VK_UP)}, Ticks(7)}),
         At(90, R, true, 1),
         {LoopMove, StopMove, PlayJump, LoopMove}},
        {"a strip of one jump frame still jumps",
         Join({{Down(VK_UP)}, Ticks(3)}),
         At(45, R, false, 0, 3, 30),
         {PlayJump},
         {100, 10, 10, 30, 3, 1, {}}},
        {"without move frames it walks on frame 0",
         Join({{Down(VK_RIGHT)}, Ticks(2)}),
         At(57, R, true, 0),
         {LoopMove},
         {100, 10, 0, 30, 0, 0, {}}},
        {"other keys are not the stage's", {Down(VK_DOWN), Down('A'), kTick}, At(45, R, false, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.layout);
        // One list for the whole case: the stage adds to it, so the order of the cues across the
        // steps is compared as well.
        std::vector<SoundCue> cues;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::Press: stage.Press(step.key, cues); break;
                case Step::Release: stage.Release(step.key); break;
                case Step::Tick: stage.Tick(cues); break;
            }
        }
        EXPECT_EQ(stage.State(), c.after) << Describe(stage.State()) << "\nexpected " << Describe(c.after);
        EXPECT_EQ(cues, c.cues);
    }
}

TEST(Stage, TheJumpFramesPlayOnceAndHoldTheLast) {
    // Both jumps last six ticks. The frame goes up by one a tick and then stays on the last, so 2
    // frames show 0, 1, 1, 1, 1, 1 and are not stretched to 0, 0, 0, 1, 1, 1.
    for (const auto& [frames, expected] :
         std::vector<std::pair<unsigned, std::vector<unsigned>>>{{6, {0, 1, 2, 3, 4, 5}}, {2, {0, 1, 1, 1, 1, 1}}}) {
        Stage stage({100, 10, 10, 30, 3, frames, {}});
        std::vector<SoundCue> cues;
        stage.Press(VK_UP, cues);
        std::vector<unsigned> shown;
        while (stage.State().Jumping()) {
            // Read before the tick, so the list starts with the frame shown at the press and has
            // none for the landing.
            shown.push_back(stage.JumpFrame());
            stage.Tick(cues);
        }
        EXPECT_EQ(shown, expected) << frames << " jump frames";
    }
}

TEST(Stage, AWiderMoveFrameIsKeptOnTheStageAfterALanding) {
    // Jump frames 10 wide reach past 70; the move frames are 30 wide.
    Stage stage({100, 30, 10, 30, 3, 6, {}});
    std::vector<SoundCue> cues;
    stage.Press(VK_UP, cues);
    stage.Press(VK_RIGHT, cues);
    // The start is (100 - 30) / 2 = 35, and five steps of 6 give 65. In the air x may go up to 100
    // - 10 = 90, so 71 would fit; on the ground the limit is 100 - 30 = 70, and the landing pulls
    // x back to it.
    for (int i = 0; i < 5; ++i) stage.Tick(cues);
    EXPECT_EQ(stage.State().x, 65);
    stage.Tick(cues);  // a step to 71, and the landing
    EXPECT_FALSE(stage.State().Jumping());
    EXPECT_EQ(stage.State().x, 70);
}

TEST(Stage, TheWalkSpeedSetsTheStepAndStaysInItsBounds) {
    const struct {
        // The speed is kept within 1 and 32. Two ticks add it twice to 45: 4 gives 53, while 32
        // would give 109 and ends at the edge, 90.
        int asked, kept, xAfterTwoTicks;
    } cases[] = {{1, 1, 47}, {4, 4, 53}, {32, 32, 90}, {0, 1, 47}, {-5, 1, 47}, {33, 32, 90}};
    for (const auto& c : cases) {
        Stage stage(kLayout);
        stage.SetWalkSpeed(c.asked);
        EXPECT_EQ(stage.WalkSpeed(), c.kept) << c.asked;
        std::vector<SoundCue> cues;
        stage.Press(VK_RIGHT, cues);
        stage.Tick(cues);
        stage.Tick(cues);
        EXPECT_EQ(stage.State().x, c.xAfterTwoTicks) << c.asked;
    }
}

// Three move frames 10 wide: frame 1 touches the ground at columns 2-3, frame
// 2 at 6-8 (a foot comes down there), frame 0 not at all.
Stage SteppingStage(StepSound mode) {
    Stage stage(kLayout);
    // Both lists have one entry a move frame: the column ranges that touch, both ends included,
    // and whether a foot comes down. Frame 1 touches with its flag off, so it leaves a mark but
    // cues no step.
    stage.SetFooting({{}, {{2, 3}}, {{6, 8}}}, {false, false, true});
    stage.SetStepSound(mode);
    return stage;
}

// A mark holds its first and last stage column and its age in ticks. The columns are x plus those
// of the frame, 51 + 2 to 51 + 3, and stay put when the character walks on.
TEST(Stage, FootprintsMarkWhereTheShownFrameTouchesAndFadeInASecond) {
    Stage stage = SteppingStage(StepSound::Loop);
    std::vector<SoundCue> cues;
    stage.Press(VK_RIGHT, cues);
    stage.Tick(cues);  // x 51, frame 1
    EXPECT_EQ(stage.Footprints(), (std::vector<Footprint>{{53, 54, 0}}));
    stage.Tick(cues);  // x 57, frame 2
    EXPECT_EQ(stage.Footprints(), (std::vector<Footprint>{{53, 54, 1}, {63, 65, 0}}));
    stage.Release(VK_RIGHT);
    // Standing, the marks age and go after a second.
    for (unsigned tick = 1; tick < Stage::kFootprintTicks; ++tick) stage.Tick(cues);
    // The older mark is one tick ahead: it has reached kFootprintTicks, the age at which a mark is
    // dropped.
    EXPECT_EQ(stage.Footprints(), (std::vector<Footprint>{{63, 65, Stage::kFootprintTicks - 1}}));
    stage.Tick(cues);
    EXPECT_TRUE(stage.Footprints().empty());
}

TEST(Stage, FootprintsFacingLeftAreMirroredWithTheFrame) {
    Stage stage = SteppingStage(StepSound::Loop);
    std::vector<SoundCue> cues;
    stage.Press(VK_LEFT, cues);
    // In a frame 10 wide column c is mirrored to 9 - c, so 2-3 becomes 6-7, and 39 + 6 gives 45.
    stage.Tick(cues);  // x 39, frame 1 mirrored: columns 6-7
    EXPECT_EQ(stage.Footprints(), (std::vector<Footprint>{{45, 46, 0}}));
}

TEST(Stage, OnContactTheMoveSoundPlaysOnceEachTimeAFootComesDown) {
    const struct {
        StepSound mode;
        int ticks;
        std::vector<SoundCue> cues;
    } cases[] = {
        {StepSound::OnContact, 1, {}},
        {StepSound::OnContact, 2, {PlayStep}},
        {StepSound::OnContact, 5, {PlayStep, PlayStep}},  // frames 1, 2, 0, 1, 2
        {StepSound::Loop, 5, {LoopMove}},
    };
    for (const auto& c : cases) {
        Stage stage = SteppingStage(c.mode);
        std::vector<SoundCue> cues;
        stage.Press(VK_RIGHT, cues);
        for (int i = 0; i < c.ticks; ++i) stage.Tick(cues);
        stage.Release(VK_RIGHT);
        stage.Tick(cues);  // stopping: a looped sound fades, a step plays out
        std::vector<SoundCue> expected = c.cues;
        // Only a loop has something to fade; on contact, stopping adds no cue.
        if (c.mode == StepSound::Loop) expected.push_back(FadeMove);
        EXPECT_EQ(cues, expected) << c.ticks << " ticks";
    }
}

}  // namespace
