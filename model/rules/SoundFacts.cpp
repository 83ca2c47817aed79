/*
 * Turns the header read of a sound file into either its numbers or a worded problem, and formats
 * those numbers as one line of text.
 */
#include "model/rules/SoundFacts.h"

#include <cstdio>

#include "platform/audio/SoundHeader.h"

using platform::audio::DecoderError;

std::string SoundFacts::Summary() const {
    char seconds[32];
    // The cast keeps the fraction: 110250 frames at 44100 Hz give 2.5, not 2. A rate of 0, as
    // after a failed read, gives 0.0 instead of a division by zero.
    std::snprintf(seconds, sizeof seconds, "%.1f", rate > 0 ? double(frames) / rate : 0.0);
    const std::string layout = channels == 1   ? "mono"
                               : channels == 2 ? "stereo"
                                               : std::to_string(channels) + " channels";
    return std::string(seconds) + " seconds, " + std::to_string(rate) + " Hz, " + layout;
}

SoundFacts SoundFactsOf(const std::string& path) {
    SoundFacts facts;
    DecoderError error = DecoderError::None;
    const platform::audio::SoundHeader header = platform::audio::ReadSoundHeader(path, error);
    switch (error) {
        case DecoderError::None:
            // The problem stays empty here, which is what Playable() tests.
            facts.frames = header.frames;
            facts.rate = header.sampleRate;
            facts.channels = header.channels;
            break;
        case DecoderError::NotFound: facts.problem = "missing"; break;
        case DecoderError::Unreadable: facts.problem = "unreadable"; break;
        case DecoderError::Unsupported: facts.problem = "not a sound the player can play"; break;
    }
    return facts;
}
