// The make's decoding memory: readers decoding side by side stay within
// their room, one larger than the room reads alone, and the readers' room
// never waits for the frames'.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "kinestrip/FrameMemory.h"

using kinestrip::FrameMemory;

namespace {

constexpr std::uint64_t kRoom = FrameMemory::kReadingBytes;

// Whether a reader of readerBytes gets its room while `held` is held; if it
// must wait, it gets it once `held` goes.
template <typename Held>
bool ReaderGoesAtOnce(FrameMemory& memory, std::optional<Held>& held, std::uint64_t readerBytes) {
    std::atomic<bool> taken = false;
    std::thread reader([&] {
        const FrameMemory::ReadingLease lease = memory.TakeForReading(readerBytes);
        taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool atOnce = taken;
    held.reset();
    reader.join();
    EXPECT_TRUE(taken);
    return atOnce;
}

bool SecondReaderGoesAtOnce(std::uint64_t first, std::uint64_t second) {
    FrameMemory memory;
    std::optional<FrameMemory::ReadingLease> held(memory.TakeForReading(first));
    return ReaderGoesAtOnce(memory, held, second);
}

TEST(FrameMemory, ReadersSideBySideStayWithinTheirRoom) {
    EXPECT_TRUE(SecondReaderGoesAtOnce(kRoom / 2, kRoom / 2));
    EXPECT_FALSE(SecondReaderGoesAtOnce(kRoom / 2, kRoom / 2 + 1));
    // One larger than the room reads alone.
    EXPECT_TRUE(SecondReaderGoesAtOnce(0, 2 * kRoom));
    EXPECT_FALSE(SecondReaderGoesAtOnce(1, 2 * kRoom));
}

TEST(FrameMemory, TheReadersRoomIsApartFromTheFrames) {
    FrameMemory memory;
    std::optional<FrameMemory::Lease> frames(memory.Take(FrameMemory::kDecodingBytes));
    EXPECT_TRUE(ReaderGoesAtOnce(memory, frames, kRoom));
}

}  // namespace
