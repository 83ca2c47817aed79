/*
 * Moves stereo frames through a power-of-two buffer, where masking an ever-growing index gives its
 * slot. Write copies the samples first and then publishes its index with a release store, which
 * Available's acquire load pairs with, so Read sees finished frames. Read gives slots back to Free
 * in the same way, after it has copied them out.
 */
#include "platform/audio/FrameRing.h"

#include <algorithm>
#include <bit>

namespace platform::audio {

FrameRing::FrameRing(std::int64_t capacityFrames)
    : m_capacity(static_cast<std::int64_t>(
          std::bit_ceil(static_cast<std::uint64_t>(std::max<std::int64_t>(1, capacityFrames))))) {
    m_samples.resize(static_cast<std::size_t>(2 * m_capacity));
}

std::int64_t FrameRing::Free() const {
    return m_capacity - (m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
}

std::int64_t FrameRing::Available() const {
    return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed);
}

std::int64_t FrameRing::Write(const float* frames, std::int64_t count) {
    const std::int64_t written = m_written.load(std::memory_order_relaxed);
    count = std::clamp<std::int64_t>(count, 0, Free());
    const std::int64_t at = written & (m_capacity - 1);
    // A run that meets the buffer's end goes on at its start. With capacity 8, written 14, read 11
    // and count 5, two frames go to slots 6 and 7 and three to slots 0 to 2.
    const std::int64_t first = std::min(count, m_capacity - at);
    std::copy_n(frames, 2 * first, m_samples.begin() + 2 * at);
    std::copy_n(frames + 2 * first, 2 * (count - first), m_samples.begin());
    m_written.store(written + count, std::memory_order_release);
    return count;
}

std::int64_t FrameRing::Read(float* out, std::int64_t count) {
    const std::int64_t read = m_read.load(std::memory_order_relaxed);
    count = std::clamp<std::int64_t>(count, 0, Available());
    const std::int64_t at = read & (m_capacity - 1);
    const std::int64_t first = std::min(count, m_capacity - at);
    std::copy_n(m_samples.begin() + 2 * at, 2 * first, out);
    std::copy_n(m_samples.begin(), 2 * (count - first), out + 2 * first);
    m_read.store(read + count, std::memory_order_release);
    return count;
}

}  // namespace platform::audio
