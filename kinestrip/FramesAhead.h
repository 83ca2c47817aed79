// Read-ahead for a make: its frames checked and decoded again on helper
// threads, a few frames ahead of the threads that make their records.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "kinestrip/Converter.h"
#include "kinestrip/KeptChecks.h"
#include "kinestrip/SourceCheck.h"
#include "kinestrip/SourceList.h"

namespace kinestrip {

// How many threads decode ahead of a make's writing: one a processor, eight
// at most. The writer and the thread that hands it records take little time
// beside them (a frame's copy and its write against its decoding), so on two
// processors two decoders keep both busy; past eight the one writer is what is
// left, and more decoders only wait for it.
std::size_t DecodersAhead();

// Checks and decodes a make's frames again, on helper threads ahead of the
// threads that make records of them: a few frames wait decoded, at most as
// many as fit FrameMemory::kDecodingBytes (one, if a frame is larger).
// Frames are claimed in list order, by any thread; without helpers each frame
// is checked when it is taken.
class FramesAhead {
public:
    // kept holds what the first checks learned; plain bitmaps are recalled
    // from it (see KeptChecks::Recall), not checked again.
    FramesAhead(const SourceList& sources, const CheckContext& context, std::size_t helpers, KeptChecks& kept);

    ~FramesAhead();

    // The index of the next frame in list order, now the caller's to take;
    // nullopt once every frame was claimed or claims ended.
    std::optional<std::size_t> Claim() {
        std::lock_guard lock(m_claimMutex);
        if (m_claimsEnded || m_claimedForRecords == m_sources.size()) return std::nullopt;
        return m_claimedForRecords++;
    }

    // No frame is claimed after this: a record failed.
    void EndClaims() {
        std::lock_guard lock(m_claimMutex);
        m_claimsEnded = true;
    }

    // Whether taking a frame can wait for a helper.
    bool HasHelpers() const { return !m_helpers.empty(); }

    // Frame `index`, claimed by the caller, checked; or nullopt with the
    // refusal. A frame decoded for a caller that must never wait for another
    // thread (ownBuffer) is decoded into a buffer of its own, not into the
    // shared memory.
    std::optional<CheckedBitmap> Take(std::size_t index, FrameResult& refusal, bool ownBuffer = false);

private:
    struct Slot {
        std::optional<CheckedBitmap> bitmap;
        FrameResult refusal;
        std::size_t next = 0;  // the frame the slot holds or is free for
        bool ready = false;
        // The slot's own: a frame taken or decoded wakes only the threads
        // that wait for this slot, not every decoder.
        std::condition_variable changed;
    };

    static std::size_t SlotsFor(const std::optional<FrameSize>& stripSize, std::size_t helpers);

    // Frame `index`, recalled from its first check or checked now; only the
    // one thread that claimed the frame calls this.
    std::optional<CheckedBitmap> Check(std::size_t index, FrameResult& refusal, const CheckContext& context);

    // A helper: claims the next frame to decode, waits for its slot to be
    // free (taken by the thread that claimed the frame before), checks it.
    void Decode();

    SourceList m_sources;
    CheckContext m_context;
    std::vector<Slot> m_slots;
    KeptChecks& m_kept;
    std::mutex m_claimMutex;
    std::size_t m_claimedForRecords = 0;  // under m_claimMutex
    bool m_claimsEnded = false;           // under m_claimMutex
    std::mutex m_mutex;
    std::size_t m_decodeClaimed = 0;  // frames a helper has taken on
    bool m_stopped = false;
    std::vector<std::thread> m_helpers;
};

}  // namespace kinestrip
