// What happens on the Preview's stage, as plain data: where the character
// stands, which way it faces, which frame shows, how far into a jump it is.
// Key presses and ticks step it; what it asks of the sound comes back as
// cues. Nothing here draws or plays, so a test can step it by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Footing.h"
#include "model/StageFit.h"
#include "platform/win32.h"

enum class Facing { Right, Left };

// What the stage asks of the sound players.
enum class SoundCue {
    LoopMove,  // start the move sound, over and over, at full volume
    FadeMove,  // fade the move sound out and stop it
    StopMove,  // stop the move sound at once
    PlayJump,  // play the jump sound once from its start
    PlayStep,  // play the move sound once from its start: a foot came down
};

// How the move sound goes with the walk: looped while walking, or played
// once each time a foot comes down.
enum class StepSound { Loop, OnContact };

// A mark where a foot touched the ground, in stage pixels; it fades as it
// ages and goes after Stage::kFootprintTicks ticks.
struct Footprint {
    int left = 0;
    int right = 0;
    unsigned age = 0;
    friend bool operator==(const Footprint&, const Footprint&) = default;
};

struct StageLayout {
    int width = 0;            // pixels the character may cross
    int moveWidth = 0;        // drawn width of a move frame
    int jumpWidth = 0;        // drawn width of a jump frame
    int jumpHeight = 0;       // pixels the top of the arc lies above the ground
    unsigned moveFrames = 0;  // 0 when there are none to show
    unsigned jumpFrames = 0;
    StageFit fit;  // the frames' scale: the walk speed is in frame pixels
};

struct StageState {
    int x = 0;     // left edge of the character
    int lift = 0;  // pixels above the ground
    Facing facing = Facing::Right;
    bool walking = false;
    unsigned moveFrame = 0;
    std::optional<unsigned> jumpTick;  // ticks into the jump; none on the ground

    bool Jumping() const { return jumpTick.has_value(); }
    friend bool operator==(const StageState&, const StageState&) = default;
};

class Stage {
public:
    // Frame pixels a step moves the character, one step a tick: the walk
    // speed, which the user may set within these bounds. On the stage a step
    // is as much scaled by the layout's fit, the fractions carried.
    static constexpr int kDefaultWalkSpeed = 6;
    static constexpr int kSlowestWalk = 1;
    static constexpr int kFastestWalk = 32;
    // A footprint lasts a second of ticks.
    static constexpr unsigned kFootprintTicks = 10;
    // A jump lasts as many ticks as there are jump frames, and no fewer than
    // this, so that a jump of one frame still rises and falls.
    static constexpr unsigned kShortestJump = 6;

    // The character starts in the middle, facing right, standing.
    explicit Stage(const StageLayout& layout);

    // VK_LEFT, VK_RIGHT and VK_UP; other keys are not the stage's (false).
    // A press is acted on at the next tick, so a key tapped between two
    // ticks still takes one step, and a key the keyboard repeats (up and
    // down again between ticks) walks on without a stop.
    bool Press(UINT key, std::vector<SoundCue>& cues);
    bool Release(UINT key);
    // One tick of the frame clock (ten a second).
    void Tick(std::vector<SoundCue>& cues);

    // Clamped to kSlowestWalk … kFastestWalk.
    void SetWalkSpeed(int pixelsPerTick);
    int WalkSpeed() const { return m_walkSpeed; }
    void SetStepSound(StepSound mode) { m_stepSound = mode; }
    StepSound GetStepSound() const { return m_stepSound; }
    // Where each move frame touches the ground (stage pixels from the frame's
    // left edge as drawn, facing right)
    // and the frames where a foot comes down; without them no footprints are
    // made and no step is heard in the OnContact mode.
    void SetFooting(std::vector<std::vector<model::Contact>> contacts, std::vector<bool> footDown);
    // The marks of the last second of walking, oldest first.
    const std::vector<Footprint>& Footprints() const { return m_footprints; }

    const StageState& State() const { return m_state; }
    // The jump frame that shows, while jumping.
    unsigned JumpFrame() const;
    // The width of what shows now.
    int DrawnWidth() const {
        return m_state.Jumping() && m_layout.jumpFrames ? m_layout.jumpWidth : m_layout.moveWidth;
    }

private:
    // -1, 0 or 1: where the held (or just tapped) arrows point.
    int Direction() const;
    // One step that way (none for 0), facing it, kept on the stage.
    void MoveBy(int direction);
    unsigned JumpLength() const;
    // Ages the marks, and marks where the move frame now shown touches the ground.
    void StepFootprints(bool walked);

    StageLayout m_layout;
    StageState m_state;
    bool m_held[2] = {false, false};    // left, right
    bool m_tapped[2] = {false, false};  // pressed since the last tick
    int m_lastPressed = 0;              // -1 left, 1 right
    int m_walkSpeed = kDefaultWalkSpeed;
    std::int64_t m_travelled = 0;  // of a stage pixel, in 1 / fit.denominator, not yet walked
    StepSound m_stepSound = StepSound::Loop;
    std::vector<std::vector<model::Contact>> m_contacts;  // a move frame's, where known
    std::vector<bool> m_footDown;
    std::vector<Footprint> m_footprints;
};
