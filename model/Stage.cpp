/*
 * Steps the Preview's character on key presses and ticks, changing only its own state and handing
 * back sound cues. Arrow keys just set flags that the next Tick reads, while an up press starts
 * the jump at once. A tick either carries a jump on, stands still or takes a walking step, and
 * each way ages the footprints.
 */
#include "model/Stage.h"

#include <algorithm>
#include <cstdint>

namespace {

int Side(UINT key) { return key == VK_LEFT ? 0 : 1; }

}  // namespace

Stage::Stage(const StageLayout& layout) : m_layout(layout) {
    m_state.x = std::max(0, (layout.width - layout.moveWidth) / 2);
}

bool Stage::Press(UINT key, std::vector<SoundCue>& cues) {
    if (key == VK_UP) {
        if (m_state.Jumping()) return true;
        // The jump sound is heard whole: the move sound stops at once, as a
        // fade would lower the whole output.
        if (m_state.walking) {
            m_state.walking = false;
            cues.push_back(SoundCue::StopMove);
        }
        m_state.jumpTick = 0;
        m_state.moveFrame = 0;
        cues.push_back(SoundCue::PlayJump);
        return true;
    }
    if (key != VK_LEFT && key != VK_RIGHT) return false;
    m_held[Side(key)] = true;
    m_tapped[Side(key)] = true;
    m_lastPressed = key == VK_LEFT ? -1 : 1;
    return true;
}

bool Stage::Release(UINT key) {
    if (key == VK_UP) return true;
    if (key != VK_LEFT && key != VK_RIGHT) return false;
    m_held[Side(key)] = false;
    return true;
}

// With both arrows down the one pressed last wins; letting go of it gives way to the other if that
// is still held.
int Stage::Direction() const {
    const bool left = m_held[0] || m_tapped[0];
    const bool right = m_held[1] || m_tapped[1];
    if (left && right) return m_lastPressed;
    return right ? 1 : left ? -1 : 0;
}

void Stage::MoveBy(int direction) {
    if (direction != 0) m_state.facing = direction < 0 ? Facing::Left : Facing::Right;
    const int farthest = std::max(0, m_layout.width - DrawnWidth());
    const StageFit& fit = m_layout.fit;
    // The remainder is carried so that scaled steps lose nothing. At speed 4 and a fit of 2/3 each
    // tick adds 8 thirds: the character moves 2, 3 and 3 pixels, 8 in three ticks. The denominator
    // must not be 0.
    m_travelled += std::int64_t(direction) * m_walkSpeed * fit.numerator;
    const std::int64_t pixels = m_travelled / fit.denominator;
    m_travelled -= pixels * fit.denominator;
    m_state.x = int(std::clamp<std::int64_t>(m_state.x + pixels, 0, farthest));
}

void Stage::SetWalkSpeed(int pixelsPerTick) { m_walkSpeed = std::clamp(pixelsPerTick, kSlowestWalk, kFastestWalk); }

void Stage::SetFooting(std::vector<std::vector<model::Contact>> contacts, std::vector<bool> footDown) {
    m_contacts = std::move(contacts);
    m_footDown = std::move(footDown);
}

void Stage::StepFootprints(bool walked) {
    // Ageing comes before marking, so a new mark starts at age 0.
    for (Footprint& mark : m_footprints) ++mark.age;
    std::erase_if(m_footprints, [](const Footprint& mark) { return mark.age >= kFootprintTicks; });
    if (!walked || m_state.moveFrame >= m_contacts.size()) return;
    for (const model::Contact& contact : m_contacts[m_state.moveFrame]) {
        // A frame facing left is drawn mirrored.
        const int left = m_state.facing == Facing::Right ? contact.left : m_layout.moveWidth - 1 - contact.right;
        const int right = m_state.facing == Facing::Right ? contact.right : m_layout.moveWidth - 1 - contact.left;
        m_footprints.push_back({m_state.x + left, m_state.x + right, 0});
    }
}

unsigned Stage::JumpLength() const { return std::max(m_layout.jumpFrames, kShortestJump); }

unsigned Stage::JumpFrame() const {
    if (!m_state.jumpTick || m_layout.jumpFrames == 0) return 0;
    // The last frame holds when the jump outlasts the strip: two frames over six ticks show 0, 1,
    // 1, 1, 1, 1.
    return std::min(*m_state.jumpTick, m_layout.jumpFrames - 1);
}

void Stage::Tick(std::vector<SoundCue>& cues) {
    const int direction = Direction();
    // Cleared only after Direction has read them, or a quick tap would be lost.
    m_tapped[0] = m_tapped[1] = false;

    if (m_state.jumpTick) {
        StepFootprints(false);
        MoveBy(direction);
        const unsigned tick = ++*m_state.jumpTick;
        const unsigned length = JumpLength();
        if (tick >= length) {
            // Reset before MoveBy(0), which clamps by DrawnWidth and so needs the move frame's
            // width again. An arrow still held starts the walk, and its looped sound, on the next
            // tick.
            m_state.jumpTick.reset();
            m_state.lift = 0;
            MoveBy(0);  // a move frame of another width may stand past the edge
        } else {
            // A parabola through the ground at both ends of the jump.
            m_state.lift = int(4LL * m_layout.jumpHeight * tick * (length - tick) / (std::int64_t(length) * length));
        }
        return;
    }

    if (direction == 0) {
        StepFootprints(false);
        if (m_state.walking) {
            m_state.walking = false;
            m_state.moveFrame = 0;
            // A step heard on contact plays out; a looped one fades.
            if (m_stepSound == StepSound::Loop) cues.push_back(SoundCue::FadeMove);
        }
        return;
    }
    if (!m_state.walking) {
        m_state.walking = true;
        if (m_stepSound == StepSound::Loop) cues.push_back(SoundCue::LoopMove);
    }
    MoveBy(direction);
    if (m_layout.moveFrames > 0) m_state.moveFrame = (m_state.moveFrame + 1) % m_layout.moveFrames;
    // Comes after the move and the frame change, so that the marks fit what is about to be drawn.
    StepFootprints(true);
    if (m_stepSound == StepSound::OnContact && m_state.moveFrame < m_footDown.size() && m_footDown[m_state.moveFrame])
        cues.push_back(SoundCue::PlayStep);
}
