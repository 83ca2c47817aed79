// What a sound file's header says, for code above the MCI layer that needs
// a sound's length and layout without playing it; it brings none of the
// decoding library's headers.
#pragma once

#include <cstdint>
#include <string>

namespace platform::audio {

enum class DecoderError {
    None,
    NotFound,     // no such file, or an empty name
    Unreadable,   // the file exists but cannot be read
    Unsupported,  // readable, but not a sound file libsndfile decodes, or of an implausible rate
};

struct SoundHeader {
    std::int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
};

// Reads the file's header only, as the decoder opens it: a FIFO or a device
// is refused, never waited on. On failure error says why and the header is
// all zeros.
SoundHeader ReadSoundHeader(const std::string& path, DecoderError& error);

}  // namespace platform::audio
