// The memory a make decodes its frames into.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace kinestrip {

// Memory for decoded frames. Frames decoded side by side stay within
// kDecodingBytes (a frame larger than that is decoded alone), and buffers
// given back are used again: a make of many small frames then faults its
// pages in once, not once for every frame, and memory does not grow with the
// number of frames.
class FrameMemory {
public:
    static constexpr std::uint64_t kDecodingBytes = std::uint64_t{32} << 20;

    // A frame's pixels, charged to the memory until it goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept
            : pixels(std::move(other.pixels)), m_memory(std::exchange(other.m_memory, nullptr)),
              m_charged(other.m_charged) {}
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                GiveBack();
                pixels = std::move(other.pixels);
                m_memory = std::exchange(other.m_memory, nullptr);
                m_charged = other.m_charged;
            }
            return *this;
        }
        ~Lease() { GiveBack(); }

        std::vector<std::uint8_t> pixels;  // empty until decoded into

    private:
        friend class FrameMemory;
        void GiveBack() {
            if (m_memory) std::exchange(m_memory, nullptr)->GiveBack(std::move(pixels), m_charged);
        }

        FrameMemory* m_memory = nullptr;
        std::uint64_t m_charged = 0;
    };

    // Room for a frame of frameBytes, once the frames being decoded leave it;
    // its pixels start as a buffer given back, if there is one.
    Lease Take(std::uint64_t frameBytes);

private:
    void GiveBack(std::vector<std::uint8_t> pixels, std::uint64_t charged);

    std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::uint64_t m_charged = 0;
    std::vector<std::vector<std::uint8_t>> m_spares;
    std::uint64_t m_spareBytes = 0;
};

// Room for a decoded frame: from the memory when there is one, else a buffer of its own.
FrameMemory::Lease TakeFrameMemory(FrameMemory* memory, std::uint64_t frameBytes);

}  // namespace kinestrip
