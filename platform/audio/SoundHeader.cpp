/*
 * Opens a Decoder just to copy its length, rate and channel count, or returns zeros when opening
 * fails.
 */
#include "platform/audio/SoundHeader.h"

#include "platform/audio/Decoder.h"

namespace platform::audio {

SoundHeader ReadSoundHeader(const std::string& path, DecoderError& error) {
    const Decoder decoder = Decoder::Open(path, error);
    if (error != DecoderError::None) return {};
    return {decoder.Frames(), decoder.SampleRate(), decoder.Channels()};
}

}  // namespace platform::audio
