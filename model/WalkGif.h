// The Preview's walk as an animated GIF to show others: a fixed walk, right
// then left, or the keys the user pressed while recording, drawn tick by
// tick the way the stage draws it, ten frames a second as the stage ticks.
// A walk is its key presses and releases: played again from the stage it
// started on, it shows the same frames, so nothing of the pictures is kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Stage.h"

// Four seconds: the first half walking right, the second walking left.
inline constexpr unsigned kRecordedTicks = 40;
// A recording stops by itself after a minute.
inline constexpr unsigned kLongestRecording = 600;

// A key pressed or let go before tick `tick` (counted from 0) of a walk.
struct WalkKey {
    unsigned tick = 0;
    bool pressed = true;
    UINT key = 0;
};

// The fixed walk's keys: Right from the start, Left from the half.
std::vector<WalkKey> FixedWalk();

// One tick of a walk on the stage it started on: the keys of that tick,
// then the tick itself; `next` is the first key not yet given.
void StepWalk(Stage& stage, const std::vector<WalkKey>& keys, unsigned tick, std::size_t& next);

// Fills pixels (width × height, 0xRRGGBB, top row first) with what the stage
// shows after frame + 1 ticks; false stops the writing, the reason set by
// the caller.
using DrawRecordedFrame = std::function<bool(unsigned frame, std::vector<std::uint32_t>& pixels)>;

// Writes the frames into a GIF at path, whole, replacing a file there only
// once the new one is complete. False with the reason in error.
bool WriteWalkGif(const std::string& path, int width, int height, unsigned frames, const DrawRecordedFrame& draw,
                  std::string& error);
