#include "kinestrip/ChunkQueue.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "kinestrip/WorkSharing.h"

Chunk* DirectChunks::Acquire() {
    if (m_stopped) return nullptr;
    m_chunk.Clear();
    return &m_chunk;
}

void DirectChunks::Publish() {
    if (!m_take(m_chunk)) m_stopped = true;
}

namespace {

// A ring of chunks between one producer thread and one taker thread. The
// producer, usually the faster, fills the ring and then sleeps until half of
// it is free again; the taker wakes it only then, so the writing thread pays
// for a wake-up (a system call) once per half ring instead of once per chunk.
class PipedChunks final : public ChunkQueue {
public:
    Chunk* Acquire() override {
        std::unique_lock lock(m_mutex);
        if (Queued() == kRing) {
            while (!m_stopped && Queued() > kRing / 2) {
                m_producerAsleep = true;
                m_hasRoom.wait(lock);
            }
            m_producerAsleep = false;
        }
        if (m_stopped) return nullptr;
        Chunk& chunk = m_ring[m_published % kRing];
        lock.unlock();
        chunk.Clear();  // the taker leaves a chunk alone until it is published
        return &chunk;
    }

    void Publish() override {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_published;
            wake = m_takerAsleep;
        }
        if (wake) m_hasChunk.notify_one();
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
                while (Queued() == 0 && !m_finished) {
                    m_takerAsleep = true;
                    m_hasChunk.wait(lock);
                }
                m_takerAsleep = false;
                if (Queued() == 0) return;  // finished, all taken
                chunk = &m_ring[m_taken % kRing];
            }
            // The producer does not touch a published chunk until it is taken.
            const bool goOn = take(*chunk);
            bool wake = false;
            {
                std::lock_guard lock(m_mutex);
                ++m_taken;
                if (!goOn) m_stopped = true;
                wake = m_producerAsleep && (m_stopped || Queued() <= kRing / 2);
            }
            if (wake) m_hasRoom.notify_one();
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
    static constexpr std::size_t kRing = 8;

    std::size_t Queued() const { return m_published - m_taken; }

    std::array<Chunk, kRing> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_hasRoom;   // the producer sleeps here
    std::condition_variable m_hasChunk;  // the taker sleeps here
    std::size_t m_published = 0;
    std::size_t m_taken = 0;
    bool m_producerAsleep = false;
    bool m_takerAsleep = false;
    bool m_finished = false;
    bool m_stopped = false;
};

void ProduceHere(const std::function<void(ChunkQueue&)>& produce, const TakeChunk& take) {
    DirectChunks direct(take);
    produce(direct);
}

}  // namespace

void ProduceAndTake(const std::function<void(ChunkQueue&)>& produce, const TakeChunk& take) {
    if (UsableProcessors() < 2) return ProduceHere(produce, take);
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
