// A sound file opened for decoding as it plays, read as stereo float frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sndfile.h>

#include "file/PosixFile.h"
#include "platform/audio/SoundHeader.h"
#include "platform/audio/Source.h"

namespace platform::audio {

// Sample rates a sound file may have, in frames per second.
inline constexpr int kLowestRate = 1000;
inline constexpr int kHighestRate = 768000;

class Decoder final : public Source {
public:
    Decoder() = default;
    ~Decoder() override;
    Decoder(Decoder&& other) noexcept;
    Decoder& operator=(Decoder&& other) noexcept;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file and reads its header only; on failure the decoder
    // stays closed and error says why.
    static Decoder Open(const std::string& path, DecoderError& error);

    bool IsOpen() const { return m_file != nullptr; }
    std::int64_t Frames() const override { return m_info.frames; }
    int SampleRate() const override { return m_info.samplerate; }
    int Channels() const { return m_info.channels; }
    // RIFF WAVE in any encoding libsndfile reads.
    bool IsRiffWave() const;

    // Reads up to frameCount frames as interleaved left/right floats, in
    // [-1, 1] but for float files, and never infinite or NaN; a mono file
    // feeds both channels, a file of more channels gives its first two.
    // Returns the frames read, 0 at the end or on error.
    std::int64_t ReadStereo(float* out, std::int64_t frameCount) override;
    // Moves to a frame; returns false (and stays put) if it cannot. In a
    // format libsndfile cannot seek in (GSM 6.10), the file it holds is
    // opened again and read up to the frame.
    bool Seek(std::int64_t frame) override;

private:
    void Close();
    bool SeekByReading(std::int64_t frame);

    file::PosixFile m_descriptor;
    SNDFILE* m_file = nullptr;
    SF_INFO m_info{};
    std::vector<float> m_interleaved;  // one chunk of a file of more than two channels
};

}  // namespace platform::audio
