// The Preview's walk as an animated GIF to show others: a fixed walk, right
// then left, drawn tick by tick the way the stage draws it, ten frames a
// second as the stage ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/Stage.h"

// Four seconds: the first half walking right, the second walking left.
inline constexpr unsigned kRecordedTicks = 40;

// One tick of the recorded walk on a stage that started where the Preview
// starts its own: `tick` counts from 0, and the keys change at the half.
void StepRecordedWalk(Stage& stage, unsigned tick);

// Fills pixels (width × height, 0xRRGGBB, top row first) with what the stage
// shows after frame + 1 ticks; false stops the writing, the reason set by
// the caller.
using DrawRecordedFrame = std::function<bool(unsigned frame, std::vector<std::uint32_t>& pixels)>;

// Writes the frames into a GIF at path, whole, replacing a file there only
// once the new one is complete. False with the reason in error.
bool WriteWalkGif(const std::string& path, int width, int height, unsigned frames, const DrawRecordedFrame& draw,
                  std::string& error);
