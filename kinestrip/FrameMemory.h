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
// number of frames. What readers hold beside the frames while they decode
// (a PNG file's chunks and rows) stays within kReadingBytes the same way.
class FrameMemory {
public:
    static constexpr std::uint64_t kDecodingBytes = std::uint64_t{32} << 20;
    static constexpr std::uint64_t kReadingBytes = std::uint64_t{32} << 20;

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

    // What a reader holds while it decodes a frame, charged until it goes.
    // The room is apart from the frames': a frame's lease lasts until its
    // record is written, in list order, and one whose reader waited for it
    // could wait for a frame behind it. A reader waits for nothing else while
    // it decodes, so this room is always given back.
    class ReadingLease {
    public:
        ReadingLease() = default;
        ReadingLease(ReadingLease&& other) noexcept
            : m_memory(std::exchange(other.m_memory, nullptr)), m_charged(other.m_charged) {}
        ReadingLease& operator=(ReadingLease&&) = delete;
        ~ReadingLease() {
            if (m_memory) m_memory->GiveBackReading(m_charged);
        }

    private:
        friend class FrameMemory;
        FrameMemory* m_memory = nullptr;
        std::uint64_t m_charged = 0;
    };

    // Room for a reader that holds readerBytes, once the readers decoding leave it.
    ReadingLease TakeForReading(std::uint64_t readerBytes);

private:
    void GiveBack(std::vector<std::uint8_t> pixels, std::uint64_t charged);
    void GiveBackReading(std::uint64_t charged);

    std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::uint64_t m_charged = 0;
    std::uint64_t m_readingCharged = 0;
    std::vector<std::vector<std::uint8_t>> m_spares;
    std::uint64_t m_spareBytes = 0;
};

// Room for a decoded frame: from the memory when there is one, else a buffer of its own.
FrameMemory::Lease TakeFrameMemory(FrameMemory* memory, std::uint64_t frameBytes);

// Room for a reader: from the memory when there is one, else uncounted.
FrameMemory::ReadingLease TakeReadingMemory(FrameMemory* memory, std::uint64_t readerBytes);

}  // namespace kinestrip
