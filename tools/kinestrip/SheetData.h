// The JSON that describes a sprite sheet, in the array layout engines'
// sheet importers read:
//   {"frames": [{"filename": "frame0000.png",
//                "frame": {"x": 0, "y": 0, "w": 64, "h": 64},
//                "rotated": false, "trimmed": false,
//                "spriteSourceSize": {"x": 0, "y": 0, "w": 64, "h": 64},
//                "sourceSize": {"w": 64, "h": 64}, "duration": 100}, ...],
//    "meta": {"app": "Velmora", "version": "1.0.0.1", "image": "sheet.png",
//             "format": "RGB888", "size": {"w": 128, "h": 64}, "scale": "1"}}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kinestrip/SheetFrames.h"
#include "kinestrip/StripFacts.h"

struct SheetFrame {
    std::string fileName;
    kinestrip::SheetRect rect;
    std::optional<kinestrip::SheetTrim> trim = std::nullopt;  // none: the rectangle is the whole frame
};

// How long players show each frame.
inline constexpr int kFrameMilliseconds = 1000 / kinestrip::kFramesPerSecond;

// The description of a sheet of imageWidth × imageHeight pixels stored as
// imageName (relative to the JSON file), pretty-printed.
std::string SheetJson(const std::vector<SheetFrame>& frames, const std::string& imageName, std::uint32_t imageWidth,
                      std::uint32_t imageHeight);

// Descriptions larger than this are not sheet descriptions.
inline constexpr std::int64_t kMaxSheetJsonBytes = std::int64_t{64} << 20;
// Containers nested deeper than this are refused: the description needs four.
inline constexpr std::size_t kMaxSheetJsonDepth = 64;
// The most frames a description lists: their rectangles take 32 MiB.
inline constexpr std::size_t kMaxSheetJsonFrames = std::size_t{1} << 20;

// The frames' cells of such a description, in its order, read as the
// parser meets them (nothing else of the text is held): each frame's
// rectangle and, where "spriteSourceSize" and "sourceSize" say it was
// trimmed, its place in the full frame. Returns nullopt with the reason in
// error for text that does not parse, is nested deeper than
// kMaxSheetJsonDepth or lists more than kMaxSheetJsonFrames frames, or a
// frame without a whole rectangle of whole numbers from 0 to 2^31 - 1, with a
// trim of other numbers, or rotated.
std::optional<std::vector<kinestrip::SheetCell>> ParseSheetJson(const std::string& text, std::string& error);

// The same, read from a file of at most kMaxSheetJsonBytes, which is never
// held whole; a file that cannot be opened or read is refused with the reason.
std::optional<std::vector<kinestrip::SheetCell>> ReadSheetJson(const std::string& path, std::string& error);
