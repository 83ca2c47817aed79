// A sound turned into stereo frames at the output's rate, decoded ahead of
// the output into a bounded ring.
//
// One thread at a time decodes (Fill, Seek: the engine holds the stream's
// decoding lock); the ring's reader is whoever holds the engine's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <soxr.h>

#include "platform/audio/FrameRing.h"
#include "platform/audio/Source.h"

namespace platform::audio {

class Feed {
public:
    static constexpr std::int64_t kNoEnd = std::numeric_limits<std::int64_t>::max();

    // outputRate 0 (no output) decodes nothing. Without a resampler where
    // one is needed, IsReady is false.
    Feed(std::unique_ptr<Source> source, int outputRate);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    bool IsReady() const { return m_outputRate == 0 || m_source->SampleRate() == m_outputRate || m_resampler; }
    const Source& Sound() const { return *m_source; }
    FrameRing& Ring() { return m_ring; }
    // The ring index just past the sound's last frame once decoding has
    // reached it, kNoEnd until then.
    std::int64_t EndIndex() const { return m_end.load(std::memory_order_acquire); }

    // Decodes until the ring holds at least `frames` frames, is full, or
    // holds the end of the sound.
    void Fill(std::int64_t frames);
    // Moves the source to a frame and starts the resampler afresh; what is
    // in the ring stays until the reader drops it. False if the source
    // could not move, and then nothing changed.
    bool Seek(std::int64_t frame);
    // The reader's side of a seek: drops what was decoded before it.
    void DropDecoded();

private:
    // Hands the resampler what was decoded and takes what it made.
    void Resample(std::int64_t room);

    std::unique_ptr<Source> m_source;
    int m_outputRate;
    soxr_t m_resampler = nullptr;  // only where the rates differ
    FrameRing m_ring;
    std::atomic<std::int64_t> m_end{kNoEnd};
    std::vector<float> m_decoded;    // one chunk of the source
    std::int64_t m_pendingAt = 0;    // the first frame of it the resampler has not taken
    std::int64_t m_pending = 0;      // and how many it has not taken
    bool m_sourceEnded = false;      // the source gave its last frame
    std::vector<float> m_resampled;  // what the resampler made, on its way to the ring
};

}  // namespace platform::audio
