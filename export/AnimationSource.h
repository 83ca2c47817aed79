// What an export reads: a model folder (its move.ks and jump.ks become the
// animations "move", which loops, and "jump", which does not) or a single
// strip (one looping animation named after the file).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export/SpriteFrame.h"

namespace exports {

struct Animation {
    std::string name;
    bool loops = true;
    std::vector<SpriteFrame> frames;  // all of one size
};

// The pixels all sources of one export may hold together: what one sheet
// can hold, so that a refusal comes before the frames are read.
inline constexpr std::uint64_t kMaxSourceBytes = std::uint64_t{1} << 30;

// Appends the animations of source to animations. Every strip must be whole,
// of at least one 24-bit frame, all of one size. Returns false with the
// reason in error (naming the file) and appends nothing; spentBytes counts
// the bytes of the frames read so far against kMaxSourceBytes.
bool ReadSource(const std::string& source, std::vector<Animation>& animations, std::uint64_t& spentBytes,
                std::string& error);

}  // namespace exports
