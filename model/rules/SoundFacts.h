// What a sound file is, as the sound player would take it: its length, rate
// and channels, or why the player could not play it.
#pragma once

#include <cstdint>
#include <string>

struct SoundFacts {
    // Empty when the player can play the file; otherwise why not, worded
    // to follow "is": "missing", "not a sound the player can play", ...
    std::string problem;
    std::int64_t frames = 0;
    int rate = 0;
    int channels = 0;

    bool Playable() const { return problem.empty(); }
    // "2.5 seconds, 44100 Hz, stereo".
    std::string Summary() const;
};

// Reads the file's header only; a FIFO or a device is refused, never waited on.
SoundFacts SoundFactsOf(const std::string& path);
