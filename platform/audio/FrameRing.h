// A bounded queue of stereo float frames between one writing and one
// reading thread, without locks: each side moves only its own index, and
// the indices count every frame ever passed, so they never wrap.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform::audio {

class FrameRing {
public:
    // Rounded up to a power of two.
    explicit FrameRing(std::int64_t capacityFrames);

    // The writer's side.
    std::int64_t Free() const;
    // Copies up to count frames in; returns how many fitted.
    std::int64_t Write(const float* frames, std::int64_t count);
    std::int64_t WriteIndex() const { return m_written.load(std::memory_order_acquire); }

    // The reader's side.
    std::int64_t Available() const;
    // Copies up to count frames out; returns how many there were.
    std::int64_t Read(float* out, std::int64_t count);
    std::int64_t ReadIndex() const { return m_read.load(std::memory_order_acquire); }
    // Drops everything written so far.
    void DropAll() { m_read.store(WriteIndex(), std::memory_order_release); }

private:
    std::vector<float> m_samples;
    std::int64_t m_capacity;
    alignas(64) std::atomic<std::int64_t> m_written{0};
    alignas(64) std::atomic<std::int64_t> m_read{0};
};

}  // namespace platform::audio
