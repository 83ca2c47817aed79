#include "kinestrip/ChunkQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinestrip/WorkSharing.h"
#include "support/Limits.h"

using kinestrip::Chunk;
using kinestrip::ChunkBytes;
using kinestrip::ChunkQueue;
using kinestrip::DirectChunks;
using kinestrip::FrameResult;
using kinestrip::FrameStatus;
using kinestrip::MakeNextRecord;
using kinestrip::ProduceAndTake;
using kinestrip::RecordsAhead;
using kinestrip::TakeChunk;
using kinestrip::UsableProcessors;

namespace {

// Records of three chunks, chunk n holding its own number n % 7 + 1 times,
// claimed in list order by whichever thread asks: a make's records as
// ProduceAndTake sees them. Each record notes the thread that made it. A
// record may be set to fail: it publishes a refusal instead of its chunks.
class NumberedRecords {
public:
    static constexpr std::size_t kChunksPerRecord = 3;

    explicit NumberedRecords(std::size_t count, std::size_t failing = SIZE_MAX) : m_makers(count), m_failing(failing) {}

    std::optional<std::size_t> MakeNext(ChunkQueue& chunks) {
        std::size_t record = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_ended || m_claimed == m_makers.size()) return std::nullopt;
            record = m_claimed++;
        }
        m_makers[record] = std::this_thread::get_id();
        if (onClaim) onClaim(record);
        bool whole = true;
        for (std::size_t part = 0; whole && part < kChunksPerRecord; ++part) {
            if (workPerChunk) Work(workPerChunk);
            Chunk* chunk = chunks.Acquire();
            if (!chunk) {
                whole = false;
                break;
            }
            EXPECT_TRUE(chunk->bytes.empty() && !chunk->endsRecord && !chunk->refusal) << "a chunk came back unemptied";
            const std::size_t number = record * kChunksPerRecord + part;
            if (record == m_failing) {
                chunk->refusal = FrameResult{"failing", FrameStatus::CutShort, "failed on purpose"};
                chunk->endsRecord = true;
                whole = false;
            } else {
                chunk->bytes.assign(bytesPerChunk ? bytesPerChunk : number % 7 + 1, std::uint8_t(number));
                chunk->endsRecord = part + 1 == kChunksPerRecord;
            }
            chunks.Publish();
        }
        if (!whole) {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        return record;
    }

    MakeNextRecord Maker() {
        return [this](ChunkQueue& chunks) { return MakeNext(chunks); };
    }

    std::size_t Claimed() {
        std::lock_guard lock(m_mutex);
        return m_claimed;
    }
    std::thread::id MadeBy(std::size_t record) const { return m_makers[record]; }
    std::size_t MadeByThread(std::thread::id thread, std::size_t records) const {
        return std::size_t(std::count(m_makers.begin(), m_makers.begin() + std::ptrdiff_t(records), thread));
    }

    // Whether chunk `number` of the flow is the one expected there.
    bool Expected(const Chunk& chunk, std::size_t number) const {
        const std::size_t record = number / kChunksPerRecord;
        if (record == m_failing) return chunk.refusal.has_value() && chunk.endsRecord;
        const std::size_t size = bytesPerChunk ? bytesPerChunk : number % 7 + 1;
        return !chunk.refusal && chunk.bytes == ChunkBytes(size, std::uint8_t(number)) &&
               chunk.endsRecord == (number % kChunksPerRecord == kChunksPerRecord - 1);
    }

    int workPerChunk = 0;           // microseconds of work before each chunk
    std::size_t bytesPerChunk = 0;  // 0: number % 7 + 1
    std::function<void(std::size_t)> onClaim;

private:
    // Keeps the calling thread busy for about a microsecond per unit.
    static void Work(int units) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(units);
        while (std::chrono::steady_clock::now() < until) {}
    }

    std::mutex m_mutex;
    std::size_t m_claimed = 0;
    bool m_ended = false;
    std::vector<std::thread::id> m_makers;
    const std::size_t m_failing;
};

// Confines the calling process to its first two processors; false if it
// cannot be.
bool OnTwoProcessors(std::vector<int>& processors) {
    cpu_set_t allowed, two;
    CPU_ZERO(&two);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
    for (int cpu : processors) CPU_SET(cpu, &two);
    return ::sched_setaffinity(0, sizeof two, &two) == 0 && UsableProcessors() == 2;
}

// Busy threads, one on each processor given, until destroyed.
class Crowd {
public:
    explicit Crowd(const std::vector<int>& processors) {
        for (int cpu : processors) {
            m_threads.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
                while (!m_stop) {}
            });
        }
    }
    ~Crowd() {
        m_stop = true;
        for (std::thread& busy : m_threads) busy.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

bool SchedulerCountsWaiting() { return ::access("/proc/thread-self/schedstat", R_OK) == 0; }

// With and without the taker making records ahead.
class ProduceAndTakeFlow : public ::testing::TestWithParam<bool> {
protected:
    MakeNextRecord AheadOf(NumberedRecords& records) { return GetParam() ? records.Maker() : MakeNextRecord{}; }
};

TEST_P(ProduceAndTakeFlow, EveryChunkArrivesOnceAndInOrder) {
    constexpr std::size_t kRecords = 2000;
    NumberedRecords records(kRecords);
    std::size_t taken = 0;
    bool inOrder = true;
    ProduceAndTake(records.Maker(), AheadOf(records), [&](Chunk& chunk) {
        inOrder = inOrder && records.Expected(chunk, taken);
        ++taken;
        return true;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, kRecords * NumberedRecords::kChunksPerRecord);
}

TEST_P(ProduceAndTakeFlow, TakerThatStopsEndsTheProducer) {
    NumberedRecords records(1'000'000);
    std::size_t taken = 0;
    ProduceAndTake(records.Maker(), AheadOf(records), [&](Chunk&) { return ++taken < 10; });
    EXPECT_EQ(taken, 10u);
    EXPECT_LT(records.Claimed(), 1'000'000u) << "records were made on after the taker stopped";
}

TEST_P(ProduceAndTakeFlow, FailedRecordIsTheLastTaken) {
    constexpr std::size_t kRecords = 400, kFailing = 250;
    NumberedRecords records(kRecords, kFailing);
    std::size_t taken = 0;
    bool inOrder = true;
    ProduceAndTake(records.Maker(), AheadOf(records), [&](Chunk& chunk) {
        inOrder = inOrder && records.Expected(chunk, taken);
        ++taken;
        return !chunk.refusal;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, kFailing * NumberedRecords::kChunksPerRecord + 1);
}

TEST_P(ProduceAndTakeFlow, ProducerExceptionReachesTheCaller) {
    NumberedRecords records(1'000'000);
    const MakeNextRecord failing = [&](ChunkQueue& chunks) {
        if (records.Claimed() >= 5) throw std::runtime_error("producer failed");
        return records.MakeNext(chunks);
    };
    std::size_t taken = 0;
    bool inOrder = true;
    EXPECT_THROW(ProduceAndTake(failing, AheadOf(records),
                                [&](Chunk& chunk) {
                                    inOrder = inOrder && records.Expected(chunk, taken);
                                    ++taken;
                                    return true;
                                }),
                 std::runtime_error);
    EXPECT_TRUE(inOrder) << "what was taken before the failure is in order";
}

TEST_P(ProduceAndTakeFlow, TakerExceptionStopsTheProducerAndReachesTheCaller) {
    NumberedRecords records(1'000'000);
    EXPECT_THROW(ProduceAndTake(records.Maker(), AheadOf(records),
                                [](Chunk&) -> bool { throw std::runtime_error("taker failed"); }),
                 std::runtime_error);
    EXPECT_LT(records.Claimed(), 1'000'000u);
}

INSTANTIATE_TEST_SUITE_P(MakingAhead, ProduceAndTakeFlow, ::testing::Bool(),
                         [](const auto& flow) { return flow.param ? "TakerMakesAhead" : "ProducerAlone"; });

TEST(ProduceAndTake, OnOneProcessorEverythingRunsOnTheCallingThread) {
    InChildProcess([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0 || UsableProcessors() != 1) return false;
        NumberedRecords records(100);
        std::size_t taken = 0;
        ProduceAndTake(records.Maker(), records.Maker(), [&](Chunk&) {
            ++taken;
            return true;
        });
        return records.MadeByThread(std::this_thread::get_id(), 100) == 100 &&
               taken == 100 * NumberedRecords::kChunksPerRecord;
    });
}

// The writer and the producer run on halves of the processors that share
// none, and the calling thread may run everywhere it could again afterwards.
TEST(ProduceAndTake, ThreadsKeepToHalvesAndTheCallerGetsItsProcessorsBack) {
    if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
    InChildProcess([] {
        cpu_set_t before, producerHalf, writerHalf;
        CPU_ZERO(&before);
        CPU_ZERO(&producerHalf);
        CPU_ZERO(&writerHalf);
        if (::sched_getaffinity(0, sizeof before, &before) != 0) return false;
        std::atomic<bool> halvesSeen{false};
        NumberedRecords records(2);
        records.onClaim = [&](std::size_t record) {
            // Wait for the taker's first chunk so that the halves are set.
            if (record != 1) return;
            while (!halvesSeen) std::this_thread::yield();
            ::sched_getaffinity(0, sizeof producerHalf, &producerHalf);
        };
        ProduceAndTake(records.Maker(), {}, [&](Chunk&) {
            if (!halvesSeen) {
                ::sched_getaffinity(0, sizeof writerHalf, &writerHalf);
                halvesSeen = true;
            }
            return true;
        });
        cpu_set_t shared, together, after;
        CPU_AND(&shared, &producerHalf, &writerHalf);
        CPU_OR(&together, &producerHalf, &writerHalf);
        CPU_ZERO(&after);
        ::sched_getaffinity(0, sizeof after, &after);
        return CPU_COUNT(&producerHalf) > 0 && CPU_COUNT(&writerHalf) > 0 && CPU_COUNT(&shared) == 0 &&
               CPU_EQUAL(&together, &before) && CPU_EQUAL(&after, &before);
    });
}

// Both threads kept to a processor each, and both processors crowded by
// other work: the producer stops claiming at the end of a record, and the
// rest is made on the calling thread, every chunk once and in order.
TEST(ProduceAndTake, CrowdedProcessorsHandTheRestToTheCallingThread) {
    if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
    if (!SchedulerCountsWaiting()) GTEST_SKIP() << "the system keeps no count of the time a thread waits to run";
    InChildProcess([] {
        std::vector<int> processors;
        if (!OnTwoProcessors(processors)) return false;
        const Crowd crowd(processors);
        constexpr std::size_t kRecords = 20'000;
        const std::thread::id caller = std::this_thread::get_id();
        NumberedRecords records(kRecords);
        records.workPerChunk = 7;  // enough, on both sides, to wait for the crowd
        std::size_t taken = 0;
        bool inOrder = true;
        ProduceAndTake(records.Maker(), {}, [&](Chunk& chunk) {
            inOrder = inOrder && records.Expected(chunk, taken);
            ++taken;
            return true;
        });
        // The records made on the calling thread are the last ones.
        std::size_t handedOverAt = kRecords;
        while (handedOverAt > 0 && records.MadeBy(handedOverAt - 1) == caller) --handedOverAt;
        const std::size_t madeByCaller = records.MadeByThread(caller, kRecords);
        EXPECT_GT(handedOverAt, 0u);
        EXPECT_LT(handedOverAt, kRecords) << "no hand-over within " << kRecords << " records";
        EXPECT_EQ(madeByCaller, kRecords - handedOverAt) << "the caller made records before the hand-over";
        EXPECT_EQ(taken, kRecords * NumberedRecords::kChunksPerRecord);
        EXPECT_TRUE(inOrder);
        return handedOverAt > 0 && handedOverAt < kRecords && madeByCaller == kRecords - handedOverAt &&
               taken == kRecords * NumberedRecords::kChunksPerRecord && inOrder;
    });
}

// Which thread's processor other work crowds.
enum class Crowded { Producer, Writer };

// Other work on one thread's processor alone, two processors in all: the
// writer, on the free processor (the threads trade where the writer's is
// the crowded one), makes records too while it would wait, and the producer
// goes on making the ones after them. Every chunk arrives once and in
// order, and a record that fails is still the last one taken. Other tests
// running beside this one may crowd the other processor too (a hand-over
// then comes first), so the flow is tried a few times for records made ahead.
class ProduceAndTakeBesideACrowd : public ::testing::TestWithParam<Crowded> {};

TEST_P(ProduceAndTakeBesideACrowd, TheTakerMakesRecordsAheadOfTheCrowdedOne) {
    if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
    if (!SchedulerCountsWaiting()) GTEST_SKIP() << "the system keeps no count of the time a thread waits to run";
    const Crowded side = GetParam();
    InChildProcess([side] {
        std::vector<int> processors;
        if (!OnTwoProcessors(processors)) return false;
        constexpr std::size_t kRecords = 1'500, kFailing = 1'200;
        const std::thread::id caller = std::this_thread::get_id();
        auto madeAheadInATry = [&] {
            NumberedRecords records(kRecords, kFailing);
            records.workPerChunk = 10;
            std::optional<Crowd> crowd;
            // Once the thread's half is the one processor it now keeps to,
            // other work goes there.
            auto crowdThisThreadsProcessor = [&] {
                cpu_set_t half;
                if (::sched_getaffinity(0, sizeof half, &half) == 0 && CPU_COUNT(&half) == 1)
                    for (int cpu : processors)
                        if (CPU_ISSET(cpu, &half)) crowd.emplace(std::vector<int>{cpu});
            };
            records.onClaim = [&](std::size_t record) {
                if (side == Crowded::Producer && record == 0 && std::this_thread::get_id() != caller)
                    crowdThisThreadsProcessor();
            };
            std::size_t taken = 0;
            bool inOrder = true;
            ProduceAndTake(records.Maker(), records.Maker(), [&](Chunk& chunk) {
                if (side == Crowded::Writer && taken == 0) crowdThisThreadsProcessor();
                inOrder = inOrder && records.Expected(chunk, taken);
                ++taken;
                return !chunk.refusal;
            });
            const bool crowded = crowd.has_value();
            crowd.reset();
            EXPECT_TRUE(crowded) << "the thread's half is not one processor";
            EXPECT_EQ(taken, kFailing * NumberedRecords::kChunksPerRecord + 1);
            EXPECT_TRUE(inOrder);
            // Made ahead: a record the caller made before one the producer made.
            std::size_t firstByCaller = 0;
            while (firstByCaller < kFailing && records.MadeBy(firstByCaller) != caller) ++firstByCaller;
            std::size_t byProducerAfter = 0;
            for (std::size_t record = firstByCaller; record < kFailing; ++record)
                byProducerAfter += records.MadeBy(record) != caller;
            return crowded && inOrder && taken == kFailing * NumberedRecords::kChunksPerRecord + 1 &&
                   byProducerAfter > 0;
        };
        bool madeAhead = false;
        for (int attempt = 0; attempt < 5 && !madeAhead && !::testing::Test::HasFailure(); ++attempt)
            madeAhead = madeAheadInATry();
        EXPECT_TRUE(madeAhead) << "the taker made no record ahead in five tries";
        return madeAhead;
    });
}

INSTANTIATE_TEST_SUITE_P(OnTwoProcessors, ProduceAndTakeBesideACrowd,
                         ::testing::Values(Crowded::Producer, Crowded::Writer),
                         [](const auto& crowd) { return crowd.param == Crowded::Producer ? "Producer" : "Writer"; });

// Records made ahead come out in the order made, each whole, up to about
// four megabytes held; a chunk acquired and left unpublished is no part of
// any record, and once none is left to claim, none is made.
TEST(RecordsAhead, HoldsRecordsInOrderWithinItsBound) {
    constexpr std::size_t kChunkBytes = 300'000;  // a record of three is 900 kB
    NumberedRecords records(9);
    records.bytesPerChunk = kChunkBytes;
    RecordsAhead ahead;
    std::size_t made = 0;
    while (ahead.MayMake()) {
        ahead.Make(records.Maker());
        ++made;
    }
    EXPECT_EQ(made, RecordsAhead::kMostBytesHeld / (3 * kChunkBytes));
    std::size_t taken = 0;
    bool inOrder = true;
    const TakeChunk take = [&](Chunk& chunk) {
        inOrder = inOrder && records.Expected(chunk, taken);
        ++taken;
        return true;
    };
    EXPECT_FALSE(ahead.HoldsFirst(1));
    ASSERT_TRUE(ahead.HoldsFirst(0));
    EXPECT_TRUE(ahead.TakeFirst(take));
    EXPECT_EQ(taken, 3u);
    EXPECT_TRUE(ahead.MayMake()) << "taking a record makes room";

    // A maker that acquires and then finds nothing left to claim.
    const MakeNextRecord leavesAChunk = [&](ChunkQueue& chunks) -> std::optional<std::size_t> {
        chunks.Acquire()->bytes.assign(5, 0xee);
        return std::nullopt;
    };
    ahead.Make(leavesAChunk);
    EXPECT_FALSE(ahead.MayMake()) << "nothing was left to claim";
    for (std::size_t record = 1; record < made; ++record) {
        ASSERT_TRUE(ahead.HoldsFirst(record));
        EXPECT_TRUE(ahead.TakeFirst(take));
    }
    EXPECT_FALSE(ahead.HoldsFirst(made));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, 3 * made);
}

TEST(RecordsAhead, TakerThatStopsStillLetsTheRecordGo) {
    NumberedRecords records(2);
    RecordsAhead ahead;
    ahead.Make(records.Maker());
    ahead.Make(records.Maker());
    std::size_t taken = 0;
    EXPECT_FALSE(ahead.TakeFirst([&](Chunk&) { return ++taken < 2; }));
    EXPECT_EQ(taken, 2u) << "no chunk is taken after a stop";
    ASSERT_TRUE(ahead.HoldsFirst(1)) << "the next record's chunks are its own";
    taken = 0;
    bool inOrder = true;
    EXPECT_TRUE(ahead.TakeFirst([&](Chunk& chunk) {
        inOrder = inOrder && records.Expected(chunk, 3 + taken++);
        return true;
    }));
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(taken, 3u);
}

TEST(DirectChunks, StopsUntilRestarted) {
    std::size_t taken = 0;
    DirectChunks chunks([&](Chunk&) { return ++taken % 2 != 0; });
    NumberedRecords records(5);
    EXPECT_EQ(records.MakeNext(chunks), 0u);
    EXPECT_EQ(chunks.Acquire(), nullptr);
    EXPECT_EQ(taken, 2u);
    chunks.Restart();
    EXPECT_NE(chunks.Acquire(), nullptr);
}

}  // namespace
