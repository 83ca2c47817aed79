// Carries a strip's records, chunk by chunk, from the code that reads and
// converts bitmaps to the code that appends them to the output.
//
// Reading a bitmap and writing the output each cost about as much as the
// other, so a make runs them on two threads with a few chunks between them:
// the next bitmap is read and converted while the last one is written. The
// writing stays on the calling thread, in list order, so everything that
// decides what the output holds (cutting back, progress, the report) happens
// where it did before. Records are claimed one at a time, in list order, by
// whichever thread is free to make one: where other work slows the reading
// thread, the writing thread makes records too instead of waiting for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kinestrip/Converter.h"

namespace kinestrip {

// Grows a vector without zeroing the new elements: a chunk's bytes are
// read into as soon as they exist, and zeroing half a megabyte first would
// be one more pass over memory for every chunk.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using ChunkBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

struct Chunk {
    ChunkBytes bytes;                    // from `front` on: to append to the output, in order
    std::size_t front = 0;               // leading bytes that are no part of it
    bool endsRecord = false;             // these are the last bytes of a record
    std::optional<FrameResult> refusal;  // instead of bytes: the bitmap failed while read

    std::span<const std::uint8_t> Output() const { return std::span<const std::uint8_t>(bytes).subspan(front); }

    void Clear() {
        bytes.clear();
        front = 0;
        endsRecord = false;
        refusal.reset();
    }
};

// Takes one chunk, in order; false stops the flow: no more chunks come.
using TakeChunk = std::function<bool(Chunk&)>;

// What a producer fills.
class ChunkQueue {
public:
    // An empty chunk to fill, or nullptr once the taker has stopped. Asked
    // again before Publish, it gives the same chunk, emptied again.
    virtual Chunk* Acquire() = 0;
    // Passes the chunk last acquired on to the taker.
    virtual void Publish() = 0;

protected:
    ~ChunkQueue() = default;
};

// Each chunk is taken as soon as it is published, on the producer's thread.
class DirectChunks final : public ChunkQueue {
public:
    explicit DirectChunks(TakeChunk take) : m_take(std::move(take)) {}

    Chunk* Acquire() override;
    void Publish() override;
    // Takes chunks again after the taker stopped.
    void Restart() { m_stopped = false; }

private:
    TakeChunk m_take;
    Chunk m_chunk;
    bool m_stopped = false;
};

// Claims the record after the last one claimed, if any is left, and makes
// it into chunks: header and pixels, the last chunk marked endsRecord, or a
// refusal as its last chunk when the record fails. Returns the record's
// index in list order, or nullopt when there was none left to claim. Two
// threads call it at once, each making a record of its own; after a
// refusal, or once the chunks were refused (Acquire gave nullptr), no more
// records are claimed.
using MakeNextRecord = std::function<std::optional<std::size_t>(ChunkQueue&)>;

// Records made by the taker's thread while the producer was busy with the
// ones before them: their chunks wait here, in order, for their turn to be
// taken. Chunks keep their memory from record to record.
class RecordsAhead final : public ChunkQueue {
public:
    // Records held, with one more of the size of the last, stay within this
    // (one record is always allowed).
    static constexpr std::uint64_t kMostBytesHeld = std::uint64_t{4} << 20;

    // Whether another record may be made ahead now: the last try found one
    // left to claim, and there is room for it.
    bool MayMake() const;
    // Whether the first record held is this one.
    bool HoldsFirst(std::size_t record) const { return !m_held.empty() && m_held.front().index == record; }
    // Claims and makes the next record through makeAhead, and holds it.
    void Make(const MakeNextRecord& makeAhead);
    // Takes the first record held, chunk by chunk; false when take said stop.
    bool TakeFirst(const TakeChunk& take);

    Chunk* Acquire() override;
    void Publish() override { m_unpublished = false; }

private:
    struct Held {
        std::size_t index;   // the record's, in list order
        std::size_t chunks;  // how many of m_chunks, from the front, are its
        std::uint64_t bytes;
    };

    void Spare(Chunk& chunk);

    std::deque<Chunk> m_chunks;  // the records held, in order, then the one being made
    std::vector<Chunk> m_spare;
    std::deque<Held> m_held;
    std::uint64_t m_bytesHeld = 0;
    std::uint64_t m_lastRecordBytes = 0;
    bool m_unpublished = false;  // the last chunk acquired is not yet published
    bool m_noneLeft = false;
};

// Makes every record through makeNext, on a second thread, while this
// thread takes their chunks in list order, until no record is left or take
// stops the flow; then waits for the second thread to return. Where
// makeAhead is given and other work crowds the second thread's processor,
// this thread makes a record through it whenever it would otherwise wait
// for one, and holds it (in RecordsAhead) until the records before it are
// taken; so makeAhead must never wait for the other thread, and it is given
// only where a record is small enough to hold. Where no second thread can
// run (a single processor, or none can be started), every record is made here
// through DirectChunks: the same output, only without the overlap. An
// exception thrown by either is thrown again here. Where the two threads keep
// to one processor each and other work crowds the taker's, they trade
// processors once; where it crowds both, the overlap costs more than it
// gives: the second thread stops claiming, and the rest is made here,
// through DirectChunks, free to run wherever there is room.
void ProduceAndTake(const MakeNextRecord& makeNext, const MakeNextRecord& makeAhead, const TakeChunk& take);

// Makes every record on this thread, each chunk taken as it is made, as
// ProduceAndTake does where no second thread can run.
void ProduceHere(const MakeNextRecord& makeNext, const TakeChunk& take);

}  // namespace kinestrip
