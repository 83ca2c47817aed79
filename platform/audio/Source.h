// What the engine plays: frames of a sound, read as stereo floats from
// wherever they come from.
#pragma once

#include <cstdint>

namespace platform::audio {

class Source {
public:
    virtual ~Source() = default;

    // Frames in the sound, as far as its header says, and frames per second.
    virtual std::int64_t Frames() const = 0;
    virtual int SampleRate() const = 0;
    // Reads up to frameCount frames as interleaved left/right floats;
    // returns the frames read, 0 at the end or on error.
    virtual std::int64_t ReadStereo(float* out, std::int64_t frameCount) = 0;
    // Moves to a frame; returns false (and stays put) if it cannot.
    virtual bool Seek(std::int64_t frame) = 0;
};

}  // namespace platform::audio
