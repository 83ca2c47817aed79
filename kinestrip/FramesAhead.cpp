/*
 * A small ring of slots passes decoded frames from the helpers to the threads that take them.
 * Frame i goes through slot i % the number of slots: a helper fills the slot, Take empties it and
 * frees it for the frame one lap later. m_mutex guards the slots and the decoding counter, but is
 * let go while a frame is decoded. With no helpers the ring stays unused and Take does the check
 * itself.
 */
#include "kinestrip/FramesAhead.h"

#include <algorithm>
#include <system_error>

#include "kinestrip/WorkSharing.h"

namespace kinestrip {

std::size_t DecodersAhead() {
    // One processor gives 0, which leaves the decoding to Take; 2 give 2, and 16 give 8.
    constexpr std::size_t kMostDecoders = 8;
    const std::size_t processors = UsableProcessors();
    return processors > 1 ? std::min(kMostDecoders, processors) : 0;
}

FramesAhead::FramesAhead(const SourceList& sources, const CheckContext& context, std::size_t helpers, KeptChecks& kept)
    : m_sources(sources), m_context(context), m_slots(SlotsFor(context.stripSize, helpers)), m_kept(kept) {
    for (std::size_t i = 0; i < m_slots.size(); ++i) m_slots[i].next = i;
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            m_helpers.emplace_back([this] { Decode(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers, or none: Take checks the frames itself
        }
    }
}

FramesAhead::~FramesAhead() {
    {
        // Set under the lock: a helper that had just found m_stopped false could otherwise fall
        // asleep after the notify, and join would wait forever.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    for (Slot& slot : m_slots) slot.changed.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

std::optional<CheckedBitmap> FramesAhead::Take(std::size_t index, FrameResult& refusal, bool ownBuffer) {
    if (m_helpers.empty()) {
        const CheckContext ownMemory{m_context.stripSize, nullptr};
        return Check(index, refusal, ownBuffer ? ownMemory : m_context);
    }
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[index % m_slots.size()];
    slot.changed.wait(lock, [&] { return slot.ready && slot.next == index; });
    std::optional<CheckedBitmap> bitmap = std::move(slot.bitmap);
    refusal = std::move(slot.refusal);
    slot.bitmap.reset();
    slot.ready = false;
    // With 3 slots, taking frame 4 frees slot 1 for frame 7.
    slot.next = index + m_slots.size();
    lock.unlock();
    slot.changed.notify_all();
    return bitmap;
}

std::size_t FramesAhead::SlotsFor(const std::optional<FrameSize>& stripSize, std::size_t helpers) {
    const std::uint64_t frameBytes = stripSize ? std::max<std::uint64_t>(stripSize->imageSize, 1) : 1;
    // 8 helpers get at most 17 slots; a frame larger than the memory gives a quotient of 0, raised
    // to 1.
    return std::size_t(std::clamp<std::uint64_t>(FrameMemory::kDecodingBytes / frameBytes, 1, 2 * helpers + 1));
}

std::optional<CheckedBitmap> FramesAhead::Check(std::size_t index, FrameResult& refusal, const CheckContext& context) {
    if (m_kept.Streamed(index)) return m_kept.Recall(index, m_sources, *context.stripSize, refusal, context);
    return m_sources.WithSource(index,
                                [&](const FrameSource& source) { return CheckSource(source, refusal, context); });
}

void FramesAhead::Decode() {
    std::unique_lock lock(m_mutex);
    while (!m_stopped && m_decodeClaimed < m_sources.size()) {
        const std::size_t index = m_decodeClaimed++;
        Slot& slot = m_slots[index % m_slots.size()];
        // With fewer slots than helpers, two of them can wait for one slot; next lets only the
        // earlier frame in.
        slot.changed.wait(lock, [&] { return m_stopped || (!slot.ready && slot.next == index); });
        if (m_stopped) return;
        lock.unlock();
        FrameResult refusal;
        std::optional<CheckedBitmap> bitmap = Check(index, refusal, m_context);
        lock.lock();
        slot.bitmap = std::move(bitmap);
        slot.refusal = std::move(refusal);
        slot.ready = true;
        slot.changed.notify_all();
    }
}

}  // namespace kinestrip
