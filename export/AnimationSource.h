// What an export reads: a model folder (its move.ks and jump.ks become the
// animations "move", which loops, and "jump", which does not) or a single
// strip (one looping animation named after the file). The frames stay in
// their files until they are wanted.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/SpriteFrame.h"
#include "kinestrip/KinestripReader.h"

namespace exports {

// A strip's frames, all whole 24-bit frames of one size, where its records start.
struct StripFrames {
    std::string path;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint64_t> records;
};

struct Animation {
    std::string name;
    bool loops = true;
    StripFrames frames;
};

// Appends the animations of source to animations, their strips checked
// (whole, of at least one 24-bit frame, all of one size) by their headers.
// Returns false with the reason in error, naming the file, and appends
// nothing.
bool ReadSource(const std::string& source, std::vector<Animation>& animations, std::string& error);
// The same for a model given by its two strips, wherever they lie: "move"
// (looping) and "jump" (played once).
bool ReadModel(const std::string& moveStrip, const std::string& jumpStrip, std::vector<Animation>& animations,
               std::string& error);

// Reads the frames of one strip, its file open from one to the next.
class FrameReader {
public:
    explicit FrameReader(const StripFrames& strip)
        : m_strip(&strip), m_reader(std::make_unique<kinestrip::KinestripReader>()) {}

    // Frame index of the strip; nullopt with the reason in error when the
    // file no longer holds it as it did when it was checked.
    std::optional<SpriteFrame> Read(std::size_t index, std::string& error);

private:
    const StripFrames* m_strip;
    std::unique_ptr<kinestrip::KinestripReader> m_reader;  // a reader stays where it was made
    bool m_open = false;
    std::vector<std::uint8_t> m_block;
};

}  // namespace exports
