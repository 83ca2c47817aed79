// Carries a strip's records, chunk by chunk, from the code that reads and
// converts bitmaps to the code that appends them to the output.
//
// Reading a bitmap and writing the output each cost about as much as the
// other, so a make runs them on two threads with a few chunks between them:
// the next bitmap is read and converted while the last one is written. The
// writing stays on the calling thread, in list order, so everything that
// decides what the output holds (cutting back, progress, the report) happens
// where it did before.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kinestrip/Converter.h"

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
    // Whether the producer is to return at the end of the record it is on,
    // so that the taker's thread makes the rest (see ProduceAndTake).
    virtual bool HandOverAsked() const { return false; }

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

// Runs produce on a second thread while this thread takes its chunks, until
// produce returns or take stops the flow; then waits for produce to return.
// Where no second thread can run (a single processor, or none can be
// started), produce runs here through DirectChunks: the same output, only
// without the overlap. An exception thrown by produce is thrown again here.
// Where the two threads keep to one processor each and other work crowds
// one of them, the overlap costs more than it gives: the producer is asked
// to hand over, and once it has returned, produce is called again here,
// through DirectChunks, to make the rest. So produce keeps its place from
// one call to the next.
void ProduceAndTake(const std::function<void(ChunkQueue&)>& produce, const TakeChunk& take);
