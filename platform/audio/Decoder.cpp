#include "platform/audio/Decoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "file/PosixFile.h"
#include "platform/audio/Libraries.h"

using file::kNotARegularFile;
using file::PosixFile;

namespace platform::audio {

namespace {

// Frames of a many-channel file read per pass, so its scratch stays small.
constexpr std::int64_t kWideChunkFrames = 256;
// Frames read and dropped per pass on the way to a frame of a file that
// cannot seek.
constexpr std::int64_t kSkipChunkFrames = 4096;

// Only regular files are handed to libsndfile, opened once and checked
// through the descriptor it reads: a pipe or a device could block the reader
// forever, and a file swapped after a check by name would be read unchecked.
DecoderError WhyNotOpened(int error) {
    if (error == ENOENT || error == ENOTDIR) return DecoderError::NotFound;
    if (error == kNotARegularFile || error == EISDIR) return DecoderError::Unsupported;
    return DecoderError::Unreadable;
}

// A float file may hold infinities and NaNs: heard as silence, so that
// they neither sound at full scale nor spoil what is mixed with them.
std::int64_t KeepFinite(float* out, std::int64_t frames) {
    for (std::int64_t i = 0; i < 2 * frames; ++i)
        if (!std::isfinite(out[i])) out[i] = 0.0f;
    return frames;
}

}  // namespace

Decoder::~Decoder() { Close(); }

Decoder::Decoder(Decoder&& other) noexcept
    : m_descriptor(std::move(other.m_descriptor)), m_file(std::exchange(other.m_file, nullptr)), m_info(other.m_info),
      m_interleaved(std::move(other.m_interleaved)) {}

Decoder& Decoder::operator=(Decoder&& other) noexcept {
    if (this != &other) {
        Close();
        m_descriptor = std::move(other.m_descriptor);
        m_file = std::exchange(other.m_file, nullptr);
        m_info = other.m_info;
        m_interleaved = std::move(other.m_interleaved);
    }
    return *this;
}

void Decoder::Close() {
    if (m_file) Sndfile()->Close(m_file);
    m_file = nullptr;
    m_descriptor.Close();
}

Decoder Decoder::Open(const std::string& path, DecoderError& error) {
    Decoder decoder;
    if (path.empty()) {
        error = DecoderError::NotFound;
        return decoder;
    }
    int openError = 0;
    decoder.m_descriptor = PosixFile::OpenForReading(path, openError);
    if (!decoder.m_descriptor.IsOpen()) {
        error = WhyNotOpened(openError);
        return decoder;
    }
    // The descriptor stays ours (libsndfile does not close it), so that it
    // is closed exactly once on every path, a refused open among them.
    const SndfileLibrary* sndfile = Sndfile();
    decoder.m_file =
        sndfile ? sndfile->OpenFd(decoder.m_descriptor.Descriptor(), SFM_READ, &decoder.m_info, SF_FALSE) : nullptr;
    if (!decoder.m_file) {
        decoder.Close();
        error = DecoderError::Unsupported;
        return decoder;
    }
    error = DecoderError::None;
    // Rates outside what sound is recorded at make the resampler stretch a
    // short file into hundreds of megabytes, or ask it for a negative size.
    const bool plausibleRate = decoder.m_info.samplerate >= kLowestRate && decoder.m_info.samplerate <= kHighestRate;
    if (decoder.m_info.channels < 1 || !plausibleRate || decoder.m_info.frames < 0) {
        decoder.Close();
        error = DecoderError::Unsupported;
        return decoder;
    }
    if (decoder.m_info.channels > 2)
        decoder.m_interleaved.resize(static_cast<std::size_t>(kWideChunkFrames * decoder.m_info.channels));
    return decoder;
}

bool Decoder::IsRiffWave() const {
    const int container = m_info.format & SF_FORMAT_TYPEMASK;
    return IsOpen() && (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX);
}

std::int64_t Decoder::ReadStereo(float* out, std::int64_t frameCount) {
    if (!m_file || frameCount <= 0) return 0;
    if (m_info.channels == 2)
        return KeepFinite(out, std::max<sf_count_t>(0, Sndfile()->ReadFloatFrames(m_file, out, frameCount)));
    if (m_info.channels == 1) {
        // Read into the right half of the output, then spread each sample
        // forward over both channels; no frame is overwritten before it is read.
        const sf_count_t got =
            std::max<sf_count_t>(0, Sndfile()->ReadFloatFrames(m_file, out + frameCount, frameCount));
        for (sf_count_t i = 0; i < got; ++i) {
            const float sample = out[frameCount + i];
            out[2 * i] = sample;
            out[2 * i + 1] = sample;
        }
        return KeepFinite(out, got);
    }
    std::int64_t done = 0;
    const auto channels = static_cast<std::size_t>(m_info.channels);
    while (done < frameCount) {
        const sf_count_t want = std::min(kWideChunkFrames, frameCount - done);
        const sf_count_t got = Sndfile()->ReadFloatFrames(m_file, m_interleaved.data(), want);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            out[2 * (done + i)] = m_interleaved[static_cast<std::size_t>(i) * channels];
            out[2 * (done + i) + 1] = m_interleaved[static_cast<std::size_t>(i) * channels + 1];
        }
        done += got;
        if (got < want) break;
    }
    return KeepFinite(out, done);
}

bool Decoder::Seek(std::int64_t frame) {
    if (!m_file || frame < 0 || frame > m_info.frames) return false;
    if (!m_info.seekable) return SeekByReading(frame);
    const sf_count_t was = Sndfile()->Seek(m_file, 0, SEEK_CUR);
    if (Sndfile()->Seek(m_file, frame, SEEK_SET) == frame) return true;
    // A header may claim more sound than there is: a seek into what is
    // missing can still move the reader, so put it back.
    if (was >= 0) Sndfile()->Seek(m_file, was, SEEK_SET);
    return false;
}

bool Decoder::SeekByReading(std::int64_t frame) {
    // The descriptor held, opened anew, reads the same file from its start
    // with a position of its own, even if the file was renamed since.
    DecoderError error;
    Decoder fresh = Open("/proc/self/fd/" + std::to_string(m_descriptor.Descriptor()), error);
    // The file may have been written to since: only the same sound will do.
    if (error != DecoderError::None || fresh.m_info.frames != m_info.frames ||
        fresh.m_info.samplerate != m_info.samplerate || fresh.m_info.channels != m_info.channels)
        return false;
    std::vector<float> skipped(2 * kSkipChunkFrames);
    for (std::int64_t left = frame; left > 0;) {
        const std::int64_t got = fresh.ReadStereo(skipped.data(), std::min(left, kSkipChunkFrames));
        if (got <= 0) return false;
        left -= got;
    }
    *this = std::move(fresh);
    return true;
}

}  // namespace platform::audio
