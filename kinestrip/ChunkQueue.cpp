#include "kinestrip/ChunkQueue.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

Chunk* DirectChunks::Acquire() {
    if (m_stopped) return nullptr;
    m_chunk.Clear();
    return &m_chunk;
}

void DirectChunks::Publish() {
    if (!m_take(m_chunk)) m_stopped = true;
}

namespace {

// A ring of chunks between one producer thread and one taker thread. Four
// chunks are enough for one to be written while the next is filled, with
// room for either side to run a little ahead.
class PipedChunks final : public ChunkQueue {
public:
    Chunk* Acquire() override {
        std::unique_lock lock(m_mutex);
        m_hasRoom.wait(lock, [this] { return m_stopped || m_published - m_taken < m_ring.size(); });
        if (m_stopped) return nullptr;
        Chunk& chunk = m_ring[m_published % m_ring.size()];
        chunk.Clear();
        return &chunk;
    }

    void Publish() override {
        {
            std::lock_guard lock(m_mutex);
            ++m_published;
        }
        m_hasChunk.notify_one();
    }

    // The producer is done: nothing more will be published.
    void Finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_hasChunk.notify_one();
    }

    // Takes every chunk in order until the producer finishes or take says stop.
    void Drain(const TakeChunk& take) {
        for (;;) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_hasChunk.wait(lock, [this] { return m_taken < m_published || m_finished; });
                if (m_taken == m_published) return;  // finished, all taken
                chunk = &m_ring[m_taken % m_ring.size()];
            }
            // The producer does not touch a published chunk until it is taken.
            const bool goOn = take(*chunk);
            {
                std::lock_guard lock(m_mutex);
                ++m_taken;
                if (!goOn) m_stopped = true;
            }
            m_hasRoom.notify_one();
            if (!goOn) return;
        }
    }

    // The taker gives up (it threw): the producer's next Acquire returns nullptr.
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_hasRoom.notify_one();
    }

private:
    std::array<Chunk, 4> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_hasRoom;   // the producer waits here
    std::condition_variable m_hasChunk;  // the taker waits here
    std::size_t m_published = 0;
    std::size_t m_taken = 0;
    bool m_finished = false;
    bool m_stopped = false;
};

void ProduceHere(const std::function<void(ChunkQueue&)>& produce, const TakeChunk& take) {
    DirectChunks direct(take);
    produce(direct);
}

}  // namespace

void ProduceAndTake(const std::function<void(ChunkQueue&)>& produce, const TakeChunk& take) {
    if (std::thread::hardware_concurrency() < 2) return ProduceHere(produce, take);
    PipedChunks pipe;
    std::exception_ptr failure;
    std::thread producer;
    try {
        producer = std::thread([&] {
            try {
                produce(pipe);
            } catch (...) {
                failure = std::current_exception();
            }
            pipe.Finish();
        });
    } catch (const std::system_error&) {
        return ProduceHere(produce, take);  // no thread to be had: do without
    }
    try {
        pipe.Drain(take);
    } catch (...) {
        pipe.Stop();
        producer.join();
        throw;
    }
    producer.join();
    if (failure) std::rethrow_exception(failure);
}
