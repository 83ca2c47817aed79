#include "kinestrip/ChunkQueue.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "file/PosixFile.h"
#include "kinestrip/WorkSharing.h"

namespace kinestrip {

Chunk* DirectChunks::Acquire() {
    if (m_stopped) return nullptr;
    m_chunk.Clear();
    return &m_chunk;
}

void DirectChunks::Publish() {
    if (!m_take(m_chunk)) m_stopped = true;
}

bool RecordsAhead::MayMake() const {
    return !m_noneLeft && (m_held.empty() || m_bytesHeld + m_lastRecordBytes <= kMostBytesHeld);
}

void RecordsAhead::Make(const MakeNextRecord& makeAhead) {
    const std::size_t before = m_chunks.size();
    const std::optional<std::size_t> index = makeAhead(*this);
    if (m_unpublished) {
        Spare(m_chunks.back());
        m_chunks.pop_back();
        m_unpublished = false;
    }
    if (!index) {
        m_noneLeft = true;
        return;
    }
    std::uint64_t bytes = 0;
    for (std::size_t i = before; i < m_chunks.size(); ++i) bytes += m_chunks[i].bytes.size();
    m_held.push_back(Held{*index, m_chunks.size() - before, bytes});
    m_bytesHeld += bytes;
    m_lastRecordBytes = bytes;
}

bool RecordsAhead::TakeFirst(const TakeChunk& take) {
    const Held first = m_held.front();
    m_held.pop_front();
    m_bytesHeld -= first.bytes;
    bool goOn = true;
    for (std::size_t i = 0; i < first.chunks; ++i) {
        goOn = goOn && take(m_chunks.front());
        Spare(m_chunks.front());
        m_chunks.pop_front();
    }
    return goOn;
}

Chunk* RecordsAhead::Acquire() {
    if (!m_unpublished) {
        if (m_spare.empty()) {
            m_chunks.emplace_back();
        } else {
            m_chunks.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
        m_unpublished = true;
    }
    m_chunks.back().Clear();
    return &m_chunks.back();
}

void RecordsAhead::Spare(Chunk& chunk) { m_spare.push_back(std::move(chunk)); }

namespace {

// The writer and the producer wake each other all the time, and the
// scheduler likes to put a woken thread on its waker's processor. When it
// does (often right after the system freed much memory), both share one
// processor and the overlap is lost. So each keeps to its own half of the
// processors the writer may use: each thread's half holds the processor it
// was on when the halves were made, and the others are dealt in turns from
// that list; within its half each goes wherever the scheduler finds room.
// A half of one processor has nowhere else to go. Where other work lands on
// the producer's, the writer makes records too while it would wait (see
// Drain). Where it lands on the writer's, the writer would hold everything
// up: the two threads trade processors, so that the crowded one is the
// producer's. Where both are crowded, the halves are given up and the rest
// is made on the writer's thread alone, which may run anywhere again: one
// thread on the processor left free beats two sharing it, passing chunks to
// and fro.

// How long the calling thread has run, and has waited to run while it could,
// since Start, as the scheduler counts them. A thread that keeps to a
// processor of its own waits microseconds in a make; one that shares its
// processor with other work waits about as long as it runs. Where the system
// keeps no such counts (or /proc cannot be read), nothing is found crowded.
class WaitingToRun {
public:
    void Start() {
        m_counts = file::PosixFile(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC));
        if (!Read(m_ranBefore, m_waitedBefore)) m_counts.Close();
    }

    // Whether the thread waited at least a millisecond, and at least a quarter
    // as long as it ran: other work shares its processor.
    bool Crowded() const {
        std::uint64_t ran = 0, waited = 0;
        if (!m_counts.IsOpen() || !Read(ran, waited)) return false;
        const std::uint64_t waitedSince = waited - m_waitedBefore;
        return waitedSince >= kWaitNoticed && waitedSince * 4 >= ran - m_ranBefore;
    }

private:
    static constexpr std::uint64_t kWaitNoticed = 1'000'000;  // nanoseconds

    // The file reads "RAN WAITED SLICES\n", nanoseconds and a count.
    bool Read(std::uint64_t& ran, std::uint64_t& waited) const {
        std::array<std::uint8_t, 96> bytes{};
        int error = 0;
        const std::int64_t got = m_counts.ReadAt(0, bytes, error);
        if (got <= 0) return false;
        const char* text = reinterpret_cast<const char*>(bytes.data());
        const char* end = text + got;
        auto [afterRan, ranError] = std::from_chars(text, end, ran);
        if (ranError != std::errc() || afterRan == end || *afterRan != ' ') return false;
        auto [afterWaited, waitedError] = std::from_chars(afterRan + 1, end, waited);
        return waitedError == std::errc() && ran >= m_ranBefore && waited >= m_waitedBefore;
    }

    file::PosixFile m_counts;
    std::uint64_t m_ranBefore = 0;
    std::uint64_t m_waitedBefore = 0;
};

class ProcessorHalves {
public:
    // Called by the writer before the producer starts.
    void NoteWriter() {
        CPU_ZERO(&m_allowed);
        m_writer = ::pthread_self();
        m_writerProcessor = ::sched_getcpu();
        if (::sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0) CPU_ZERO(&m_allowed);
        // Only a half of one processor is watched for crowding, and the
        // writer's is one where two or three processors are shared out.
        if (CPU_COUNT(&m_allowed) <= 3) m_writerWaits.Start();
    }

    // Called first thing on the producer's thread. Each thread keeps the
    // processor the scheduler started it on (there was room there), so
    // neither has to move unless both started on one. Nothing changes when
    // there are not two processors to share.
    void KeepApart() {
        const int writer = m_writerProcessor;
        const int here = ::sched_getcpu();
        if (writer < 0 || writer >= CPU_SETSIZE || here < 0 || here >= CPU_SETSIZE || CPU_COUNT(&m_allowed) < 2 ||
            !CPU_ISSET(writer, &m_allowed))
            return;
        CPU_ZERO(&m_writerHalf);
        CPU_ZERO(&m_producerHalf);
        CPU_SET(writer, &m_writerHalf);
        const bool producerPlaced = here != writer && CPU_ISSET(here, &m_allowed);
        if (producerPlaced) CPU_SET(here, &m_producerHalf);
        bool writers = producerPlaced;  // whose half the next processor joins
        for (int step = 1; step < CPU_SETSIZE; ++step) {
            const int cpu = (writer + step) % CPU_SETSIZE;
            if (!CPU_ISSET(cpu, &m_allowed) || (producerPlaced && cpu == here)) continue;
            CPU_SET(cpu, writers ? &m_writerHalf : &m_producerHalf);
            writers = !writers;
        }
        m_producer = ::pthread_self();
        if (CPU_COUNT(&m_producerHalf) == 1) m_producerWaits.Start();
        // Should either fail (a processor went offline), both still run.
        if (::pthread_setaffinity_np(m_producer, sizeof m_producerHalf, &m_producerHalf) != 0) return;
        m_kept.store(::pthread_setaffinity_np(m_writer, sizeof m_writerHalf, &m_writerHalf) == 0,
                     std::memory_order_release);
    }

    // Whether the halves were given up: the producer is to hand over.
    bool GivenUp() const { return m_givenUp.load(std::memory_order_relaxed); }

    // Called now and then by the writer, once it waited to run in a half of
    // one processor. Where the producer has a processor of its own and room
    // there, the two trade processors, once: a crowded producer is helped by
    // the writer (see Drain). Else the halves are given up.
    void WriterCheckIn() {
        if (!Crowded(m_writerHalf, m_writerWaits)) return;
        if (!m_traded && CPU_COUNT(&m_producerHalf) == 1 && !m_producerCrowded.load(std::memory_order_relaxed)) {
            m_traded = true;
            if (::pthread_setaffinity_np(m_writer, sizeof m_producerHalf, &m_producerHalf) == 0 &&
                ::pthread_setaffinity_np(m_producer, sizeof m_writerHalf, &m_writerHalf) == 0) {
                m_writerWaits.Start();  // waiting counts from here, on the new processor
                return;
            }
        }
        if (!m_givenUp.exchange(true)) GiveUp();
    }
    // Called now and then by the producer: notes once it waited to run in a
    // half of one processor.
    void ProducerCheckIn() {
        if (!m_producerCrowded.load(std::memory_order_relaxed) && Crowded(m_producerHalf, m_producerWaits))
            m_producerCrowded.store(true, std::memory_order_relaxed);
    }
    // Whether the producer was found crowded while the halves are kept.
    bool ProducerCrowded() const {
        return m_producerCrowded.load(std::memory_order_relaxed) && !m_givenUp.load(std::memory_order_relaxed);
    }

    // The writer may run anywhere it could before.
    ~ProcessorHalves() {
        if (m_kept.load(std::memory_order_acquire)) ::pthread_setaffinity_np(m_writer, sizeof m_allowed, &m_allowed);
    }

private:
    // Whether the calling thread, kept to a half of one processor, waited to run there.
    bool Crowded(const cpu_set_t& half, const WaitingToRun& waits) const {
        return m_kept.load(std::memory_order_acquire) && !m_givenUp.load(std::memory_order_relaxed) &&
               CPU_COUNT(&half) == 1 && waits.Crowded();
    }

    void GiveUp() {
        ::pthread_setaffinity_np(m_writer, sizeof m_allowed, &m_allowed);
        ::pthread_setaffinity_np(m_producer, sizeof m_allowed, &m_allowed);
    }

    cpu_set_t m_allowed;
    cpu_set_t m_writerHalf;
    cpu_set_t m_producerHalf;
    pthread_t m_writer{};
    pthread_t m_producer{};
    int m_writerProcessor = -1;
    WaitingToRun m_writerWaits;    // the writer's thread only
    WaitingToRun m_producerWaits;  // the producer's thread only
    bool m_traded = false;         // the writer's thread only
    std::atomic<bool> m_kept{false};
    std::atomic<bool> m_givenUp{false};
    std::atomic<bool> m_producerCrowded{false};
};

// A ring of chunks between one producer thread and one taker thread. The
// producer, usually the faster, fills the ring and then sleeps until half of
// it is free again; the taker wakes it only then, so the writing thread pays
// for a wake-up (a system call) once per half ring instead of once per chunk.
class PipedChunks final : public ChunkQueue {
public:
    Chunk* Acquire() override {
        std::unique_lock lock(m_mutex);
        if (!WaitForRoom(lock)) return nullptr;
        Chunk& chunk = m_ring[m_published % kRing];
        lock.unlock();
        chunk.Clear();  // the taker leaves a chunk alone until it is published
        return &chunk;
    }

    void Publish() override {
        bool wake = false;
        std::size_t published = 0;
        {
            std::lock_guard lock(m_mutex);
            published = ++m_published;
            wake = m_takerAsleep;
        }
        if (wake) m_hasChunk.notify_one();
        if (published % (kRing / 2) == 0) m_halves.ProducerCheckIn();
    }

    // Whether the producer is to stop claiming records, so that the taker's
    // thread makes the rest.
    bool HandOverAsked() const { return m_halves.GivenUp(); }

    // Waits, before the producer claims a record, until the ring has room:
    // a record claimed by a thread that sleeps holds up the records after
    // it, and meanwhile the taker claims and makes them itself. False once
    // the taker stopped.
    bool WaitForRoom() {
        std::unique_lock lock(m_mutex);
        return WaitForRoom(lock);
    }

    // Called on the taker's thread before the producer's thread starts,
    // then first thing on the producer's.
    void NoteTaker() { m_halves.NoteWriter(); }
    void KeepThreadsApart() { m_halves.KeepApart(); }

    // The producer is done: nothing more will be published.
    void Finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_hasChunk.notify_one();
    }

    // Takes every record's chunks in list order until the producer finishes
    // or take says stop. Where the ring is empty while a crowded producer is
    // still at work, a record is made here through makeAhead (if given)
    // instead of waiting: the one after the last claimed, held until its
    // turn. A producer with a processor of its own keeps up by itself, and a
    // record made here would only leave it idle on a full ring.
    void Drain(const TakeChunk& take, const MakeNextRecord& makeAhead) {
        std::size_t record = 0;  // the record the next chunk taken belongs to
        for (;;) {
            if (m_ahead.HoldsFirst(record)) {
                if (!TakeAhead(take)) return;
                ++record;
                continue;
            }
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                while (Queued() == 0 && !m_finished) {
                    if (makeAhead && m_halves.ProducerCrowded() && m_ahead.MayMake()) break;
                    m_takerAsleep = true;
                    m_hasChunk.wait(lock);
                }
                m_takerAsleep = false;
                if (Queued() == 0) {
                    if (m_finished) return;  // all taken, or what is held ahead comes after a gap
                    lock.unlock();
                    m_ahead.Make(makeAhead);
                    continue;
                }
                chunk = &m_ring[m_taken % kRing];
            }
            // The producer does not touch a published chunk until it is taken.
            const bool goOn = take(*chunk);
            const bool recordEnds = chunk->endsRecord;
            bool wake = false;
            std::size_t taken = 0;
            {
                std::lock_guard lock(m_mutex);
                taken = ++m_taken;
                if (!goOn) m_stopped = true;
                wake = m_producerAsleep && (m_stopped || Queued() <= kRing / 2);
            }
            if (wake) m_hasRoom.notify_one();
            if (!goOn) return;
            if (recordEnds) ++record;
            if (taken % (kRing / 2) == 0) m_halves.WriterCheckIn();
        }
    }

    // Whether the producer returned to hand over while the taker still takes.
    bool HandedOver() {
        std::lock_guard lock(m_mutex);
        return m_halves.GivenUp() && !m_stopped;
    }

    // The taker gives up (it threw, or took a record made ahead and said
    // stop): the producer's next Acquire returns nullptr.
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

    // A full ring has room again once the taker took half of it.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock) {
        if (Queued() == kRing) {
            while (!m_stopped && Queued() > kRing / 2) {
                m_producerAsleep = true;
                m_hasRoom.wait(lock);
            }
            m_producerAsleep = false;
        }
        return !m_stopped;
    }

    // Takes the record made ahead; false, with the producer stopped, when
    // take said stop.
    bool TakeAhead(const TakeChunk& take) {
        if (m_ahead.TakeFirst(take)) return true;
        Stop();
        return false;
    }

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
    ProcessorHalves m_halves;
    RecordsAhead m_ahead;  // the taker's thread only
};

}  // namespace

void ProduceHere(const MakeNextRecord& makeNext, const TakeChunk& take) {
    DirectChunks direct(take);
    while (makeNext(direct)) {}
}

void ProduceAndTake(const MakeNextRecord& makeNext, const MakeNextRecord& makeAhead, const TakeChunk& take) {
    if (UsableProcessors() < 2) return ProduceHere(makeNext, take);
    PipedChunks pipe;
    std::exception_ptr failure;
    std::thread producer;
    try {
        pipe.NoteTaker();
        producer = std::thread([&] {
            pipe.KeepThreadsApart();
            try {
                while (pipe.WaitForRoom() && !pipe.HandOverAsked() && makeNext(pipe)) {}
            } catch (...) {
                failure = std::current_exception();
            }
            pipe.Finish();
        });
    } catch (const std::system_error&) {
        return ProduceHere(makeNext, take);  // no thread to be had: do without
    }
    try {
        pipe.Drain(take, makeAhead);
    } catch (...) {
        pipe.Stop();
        producer.join();
        throw;
    }
    producer.join();
    if (failure) std::rethrow_exception(failure);
    if (pipe.HandedOver()) ProduceHere(makeNext, take);
}

}  // namespace kinestrip
