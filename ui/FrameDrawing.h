// Drawing kinestrip frames into a DC: the one way the editor and the model's
// Preview put a frame's pixel block on screen.
#pragma once

#include <cstdint>

#include "kinestrip/FrameHeader.h"
#include "kinestrip/FramePlayer.h"
#include "platform/win32.h"

// Draws a loadable frame's block (IsLoadableFrame) at its own size with its
// top-left corner at (x, y), clipped to the target, in the colours of the
// bitmap it came from. Draws nothing when the frame's far edge would lie
// past the largest int, or when there is no memory for the block's copy.
void DrawFrameBlock(HDC hdc, int x, int y, const kinestrip::FrameHeader& header, const std::uint8_t* block);

// Draws the player's current frame as DrawFrameBlock does; nothing when no
// frame is loaded.
void DrawCurrentFrame(HDC hdc, int x, int y, const kinestrip::CFramePlayer& player);
