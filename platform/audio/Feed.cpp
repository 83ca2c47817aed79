#include "platform/audio/Feed.h"

#include "platform/audio/Libraries.h"

#include <algorithm>
#include <utility>

namespace platform::audio {

namespace {

// About 0.7 s at 44.1 kHz (256 KB): a busy machine may leave the decoding
// thread waiting for a processor for many periods before a read is late.
constexpr std::int64_t kRingFrames = 32768;
// Frames read from the source, and made by the resampler, at a time.
constexpr std::int64_t kChunkFrames = 1024;
constexpr std::int64_t kResampledFrames = 4096;

}  // namespace

Feed::Feed(std::unique_ptr<Source> source, int outputRate)
    : m_source(std::move(source)), m_outputRate(outputRate), m_ring(outputRate == 0 ? 1 : kRingFrames) {
    if (m_outputRate == 0) return;
    m_decoded.resize(2 * kChunkFrames);
    if (m_source->SampleRate() == m_outputRate) return;
    // High quality (20 bits, with an anti-alias filter) costs little; one
    // thread, since the engine has its own.
    const SoxrLibrary* soxr = Soxr();
    if (!soxr) return;
    const soxr_io_spec_t io = soxr->IoSpec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr->QualitySpec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr->RuntimeSpec(1);
    soxr_error_t error = nullptr;
    m_resampler = soxr->Create(m_source->SampleRate(), m_outputRate, 2, &error, &io, &quality, &runtime);
    if (error) {
        soxr->Delete(m_resampler);
        m_resampler = nullptr;
        return;
    }
    m_resampled.resize(static_cast<std::size_t>(2 * kResampledFrames));
}

Feed::~Feed() {
    if (m_resampler) Soxr()->Delete(m_resampler);
}

void Feed::Fill(std::int64_t frames) {
    if (m_outputRate == 0 || !IsReady()) return;
    while (m_end.load(std::memory_order_relaxed) == kNoEnd && m_ring.Available() < frames) {
        const std::int64_t room = m_ring.Free();
        if (room == 0) return;
        if (m_resampler) {
            const std::int64_t before = m_ring.WriteIndex();
            const std::int64_t pendingBefore = m_pending;
            Resample(std::min(room, kResampledFrames));
            // Neither took nor made anything: wait for room.
            if (m_ring.WriteIndex() == before && m_pending == pendingBefore && pendingBefore > 0) return;
            continue;
        }
        const std::int64_t want = std::min(room, kChunkFrames);
        const std::int64_t got = m_source->ReadStereo(m_decoded.data(), want);
        m_ring.Write(m_decoded.data(), got);
        if (got < want) m_end.store(m_ring.WriteIndex(), std::memory_order_release);
    }
}

void Feed::Resample(std::int64_t room) {
    if (m_pending == 0 && !m_sourceEnded) {
        m_pending = m_source->ReadStereo(m_decoded.data(), kChunkFrames);
        m_pendingAt = 0;
        m_sourceEnded = m_pending < kChunkFrames;
    }
    // No input once the source has ended asks the resampler for its tail.
    const float* input = m_pending > 0 ? m_decoded.data() + 2 * m_pendingAt : nullptr;
    std::size_t taken = 0;
    std::size_t made = 0;
    const soxr_error_t error = Soxr()->Process(m_resampler, input, static_cast<std::size_t>(m_pending), &taken,
                                               m_resampled.data(), static_cast<std::size_t>(room), &made);
    m_pendingAt += static_cast<std::int64_t>(taken);
    m_pending -= static_cast<std::int64_t>(taken);
    m_ring.Write(m_resampled.data(), static_cast<std::int64_t>(made));
    if (error || (!input && made == 0)) m_end.store(m_ring.WriteIndex(), std::memory_order_release);
}

bool Feed::Seek(std::int64_t frame) {
    if (!m_source->Seek(frame)) return false;
    if (m_resampler) Soxr()->Clear(m_resampler);
    m_pending = 0;
    m_pendingAt = 0;
    m_sourceEnded = false;
    return true;
}

void Feed::DropDecoded() {
    m_ring.DropAll();
    m_end.store(kNoEnd, std::memory_order_release);
}

}  // namespace platform::audio
