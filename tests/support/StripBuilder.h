// Hand-made kinestrip records for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

using StripBytes = std::vector<std::uint8_t>;

// A frame's colour at (x, y), counted from the top row, as RGB().
using FramePicture = std::function<COLORREF(int x, int y)>;

// One record as the converter writes it: bottom row first, red, green,
// blue, rows padded to 4 bytes.
StripBytes StripRecord(std::int32_t width, std::int32_t height, const FramePicture& picture);
// A record of one colour.
StripBytes StripRecord(std::int32_t width, std::int32_t height, COLORREF colour);
// Writes count records of one size, frame i filled with colours(i).
void WriteStrip(const std::string& path, int count, std::int32_t width, std::int32_t height,
                const std::function<COLORREF(int frame)>& colours);
