/*
 * Opens a sound with the player's own decoder to learn its length, rate and channels, or puts the
 * reason for failure into words.
 */
#include "sound/SoundFacts.h"

#include <cstdio>

#include "platform/audio/Decoder.h"

using platform::audio::Decoder;
using platform::audio::DecoderError;

std::string SoundFacts::Summary() const {
    char seconds[32];
    // The rate stays 0 when the file could not be opened, hence the guard against dividing by it.
    // 110250 frames at 44100 Hz give "2.5".
    std::snprintf(seconds, sizeof seconds, "%.1f", rate > 0 ? double(frames) / rate : 0.0);
    const std::string layout = channels == 1   ? "mono"
                               : channels == 2 ? "stereo"
                                               : std::to_string(channels) + " channels";
    return std::string(seconds) + " seconds, " + std::to_string(rate) + " Hz, " + layout;
}

SoundFacts SoundFactsOf(const std::string& path) {
    SoundFacts facts;
    DecoderError error = DecoderError::None;
    const Decoder decoder = Decoder::Open(path, error);
    // A new DecoderError needs a case here: without one, problem stays empty and Playable()
    // answers true.
    switch (error) {
        case DecoderError::None:
            facts.frames = decoder.Frames();
            facts.rate = decoder.SampleRate();
            facts.channels = decoder.Channels();
            break;
        case DecoderError::NotFound: facts.problem = "missing"; break;
        case DecoderError::Unreadable: facts.problem = "unreadable"; break;
        case DecoderError::Unsupported: facts.problem = "not a sound the player can play"; break;
    }
    return facts;
}
