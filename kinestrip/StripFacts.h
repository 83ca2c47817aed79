// What a kinestrip file is, as a frame player would load it: how many
// frames of what size, or why it cannot be used.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripIndex.h"

namespace kinestrip {

// Frames a second at which a strip is played.
inline constexpr int kFramesPerSecond = 10;

struct StripFacts {
    // Empty when the file is a kinestrip file of whole records holding at
    // least one frame; otherwise why not, worded to follow "is": "missing",
    // "not a kinestrip file", ...
    std::string problem;
    std::uint64_t frames = 0;  // for a strip cut short, its whole frames
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, whichever comes first
    // Index of the first frame of another size than frame 0, or frames when
    // all share one: a player stops there.
    std::uint64_t firstOtherSize = 0;

    bool Usable() const { return problem.empty(); }
    bool SameSize(const StripFacts& other) const { return width == other.width && height == other.height; }
    // "12 frames of 64 x 48, 1.2 seconds at ten frames a second".
    std::string Summary() const;
};

// Told how many records were read so far, now and then while a long strip
// is read (every kRecordsBetweenCalls of them); returning false stops the
// reading.
using ReadingOn = std::function<bool(std::uint64_t recordsRead)>;

// Reads the headers only. A FIFO or a device is refused, never waited on.
// A reading that goingOn stopped gives the problem "not read: stopped".
StripFacts StripFactsOf(const std::string& path, const ReadingOn& goingOn = {});

// A strip opened and walked once: its facts, and the file and index (with
// the starts of its first startsKept records) that a frame player loads
// from without walking it again.
struct OpenedStrip {
    file::PosixFile file;
    StripIndex index;
    StripFacts facts;
};
OpenedStrip OpenStrip(const std::string& path, std::uint64_t startsKept, const ReadingOn& goingOn = {});

}  // namespace kinestrip
