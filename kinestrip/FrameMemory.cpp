/*
 * Keeps two separate budgets, one for decoded pixels and one for what readers hold, under one
 * mutex and one condition variable. A lease remembers its charge and returns exactly that when it
 * goes, which wakes the waiters of both kinds. Returned pixel buffers are kept as spares for later
 * leases while they fit.
 */
#include "kinestrip/FrameMemory.h"

namespace kinestrip {

FrameMemory::Lease FrameMemory::Take(std::uint64_t frameBytes) {
    std::unique_lock lock(m_mutex);
    // With 20 MiB charged, a 16 MiB frame waits, as 36 exceeds 32. The test for zero admits a
    // frame larger than the whole budget once nothing else is charged; without it that frame would
    // wait forever.
    m_roomMade.wait(lock, [&] { return m_charged == 0 || m_charged + frameBytes <= kDecodingBytes; });
    m_charged += frameBytes;
    Lease lease;
    lease.m_memory = this;
    lease.m_charged = frameBytes;
    if (!m_spares.empty()) {
        m_spareBytes -= m_spares.back().capacity();
        lease.pixels = std::move(m_spares.back());
        m_spares.pop_back();
    }
    return lease;
}

void FrameMemory::GiveBack(std::vector<std::uint8_t> pixels, std::uint64_t charged) {
    {
        std::lock_guard lock(m_mutex);
        m_charged -= charged;
        // Spares are counted by capacity, the memory they really hold. A buffer that does not fit
        // is freed on return, after the lock is released.
        if (pixels.capacity() > 0 && m_spareBytes + pixels.capacity() <= kDecodingBytes) {
            m_spareBytes += pixels.capacity();
            pixels.clear();
            m_spares.push_back(std::move(pixels));
        }
    }
    // Waiters want different amounts from different budgets, so waking just one could pick one
    // that still has to wait.
    m_roomMade.notify_all();
}

FrameMemory::ReadingLease FrameMemory::TakeForReading(std::uint64_t readerBytes) {
    std::unique_lock lock(m_mutex);
    m_roomMade.wait(lock, [&] { return m_readingCharged == 0 || m_readingCharged + readerBytes <= kReadingBytes; });
    m_readingCharged += readerBytes;
    ReadingLease lease;
    lease.m_memory = this;
    lease.m_charged = readerBytes;
    return lease;
}

void FrameMemory::GiveBackReading(std::uint64_t charged) {
    {
        std::lock_guard lock(m_mutex);
        m_readingCharged -= charged;
    }
    m_roomMade.notify_all();
}

FrameMemory::Lease TakeFrameMemory(FrameMemory* memory, std::uint64_t frameBytes) {
    return memory ? memory->Take(frameBytes) : FrameMemory::Lease{};
}

FrameMemory::ReadingLease TakeReadingMemory(FrameMemory* memory, std::uint64_t readerBytes) {
    return memory ? memory->TakeForReading(readerBytes) : FrameMemory::ReadingLease{};
}

}  // namespace kinestrip
