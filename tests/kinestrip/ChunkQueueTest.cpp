#include "kinestrip/ChunkQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kinestrip/WorkSharing.h"
#include "support/Limits.h"

namespace {

// Publishes chunks numbered from next up to count, each holding its own
// number, in records of three, until the taker stops or the producer is asked
// to hand over at the end of a record; next keeps the place for the next
// call. Returns how many were published up to now.
std::size_t PublishNumbered(ChunkQueue& chunks, std::size_t count, std::size_t& next) {
    for (; next < count; ++next) {
        if (next % 3 == 0 && chunks.HandOverAsked()) return next;
        Chunk* chunk = chunks.Acquire();
        if (!chunk) return next;
        EXPECT_TRUE(chunk->bytes.empty() && !chunk->endsRecord && !chunk->refusal) << "a chunk came back unemptied";
        chunk->bytes.assign(next % 7 + 1, std::uint8_t(next));
        chunk->endsRecord = next % 3 == 2;
        chunks.Publish();
    }
    return count;
}

std::size_t PublishNumbered(ChunkQueue& chunks, std::size_t count) {
    std::size_t next = 0;
    return PublishNumbered(chunks, count, next);
}

// Keeps the calling thread busy for about a microsecond per unit.
void Work(int units) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(units);
    while (std::chrono::steady_clock::now() < until) {
    }
}

TEST(ProduceAndTake, EveryChunkArrivesOnceAndInOrder) {
    constexpr std::size_t kCount = 5000;
    std::size_t next = 0;
    std::size_t place = 0;
    std::size_t published = 0;
    ProduceAndTake([&](ChunkQueue& chunks) { published = PublishNumbered(chunks, kCount, place); },
                   [&](Chunk& chunk) {
                       EXPECT_EQ(chunk.bytes, ChunkBytes(next % 7 + 1, std::uint8_t(next)));
                       EXPECT_EQ(chunk.endsRecord, next % 3 == 2);
                       ++next;
                       return true;
                   });
    EXPECT_EQ(published, kCount);
    EXPECT_EQ(next, kCount);
}

TEST(ProduceAndTake, TakerThatStopsEndsTheProducer) {
    std::size_t taken = 0;
    std::size_t published = 0;
    ProduceAndTake([&](ChunkQueue& chunks) { published = PublishNumbered(chunks, 1'000'000); },
                   [&](Chunk&) { return ++taken < 10; });
    EXPECT_EQ(taken, 10u);
    EXPECT_LT(published, 1'000'000u) << "the producer went on after the taker stopped";
}

TEST(ProduceAndTake, ProducerExceptionReachesTheCaller) {
    std::size_t taken = 0;
    EXPECT_THROW(ProduceAndTake(
                     [](ChunkQueue& chunks) {
                         PublishNumbered(chunks, 3);
                         throw std::runtime_error("producer failed");
                     },
                     [&](Chunk&) {
                         ++taken;
                         return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(taken, 3u) << "what was published before the failure is still taken";
}

TEST(ProduceAndTake, TakerExceptionStopsTheProducerAndReachesTheCaller) {
    std::atomic<bool> producerReturned{false};
    EXPECT_THROW(ProduceAndTake(
                     [&](ChunkQueue& chunks) {
                         PublishNumbered(chunks, 1'000'000);
                         producerReturned = true;
                     },
                     [](Chunk&) -> bool { throw std::runtime_error("taker failed"); }),
                 std::runtime_error);
    EXPECT_TRUE(producerReturned);
}

TEST(ProduceAndTake, OnOneProcessorEverythingRunsOnTheCallingThread) {
    InChildProcess([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0 || UsableProcessors() != 1) return false;
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id producer;
        std::size_t taken = 0;
        ProduceAndTake(
            [&](ChunkQueue& chunks) {
                producer = std::this_thread::get_id();
                PublishNumbered(chunks, 100);
            },
            [&](Chunk&) {
                ++taken;
                return true;
            });
        return producer == caller && taken == 100;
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
        ProduceAndTake(
            [&](ChunkQueue& chunks) {
                // Wait for the taker's first chunk so that the halves are set.
                PublishNumbered(chunks, 1);
                while (!halvesSeen) std::this_thread::yield();
                ::sched_getaffinity(0, sizeof producerHalf, &producerHalf);
                PublishNumbered(chunks, 1);
            },
            [&](Chunk&) {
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
// other work: the producer hands over at the end of a record, and the rest
// is made on the calling thread, every chunk once and in order.
TEST(ProduceAndTake, CrowdedProcessorsHandTheRestToTheCallingThread) {
    if (UsableProcessors() < 2) GTEST_SKIP() << "needs two processors";
    if (::access("/proc/thread-self/schedstat", R_OK) != 0)
        GTEST_SKIP() << "the system keeps no count of the time a thread waits to run";
    InChildProcess([] {
        cpu_set_t allowed, two;
        CPU_ZERO(&two);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
        std::vector<int> processors;
        for (int cpu = 0; cpu < CPU_SETSIZE && processors.size() < 2; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
        for (int cpu : processors) CPU_SET(cpu, &two);
        if (::sched_setaffinity(0, sizeof two, &two) != 0 || UsableProcessors() != 2) return false;
        std::atomic<bool> stop{false};
        std::vector<std::thread> crowd;
        for (int cpu : processors) {
            crowd.emplace_back([&stop, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
                while (!stop) {
                }
            });
        }
        constexpr std::size_t kCount = 60'000;
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::thread::id> calls;
        std::size_t place = 0;
        std::size_t handedOverAt = 0;
        std::size_t taken = 0;
        bool inOrder = true;
        ProduceAndTake(
            [&](ChunkQueue& chunks) {
                calls.push_back(std::this_thread::get_id());
                if (calls.size() > 1) {
                    PublishNumbered(chunks, kCount, place);
                    return;
                }
                // Work enough, on both sides, to wait for the crowd.
                while (place < kCount && !chunks.HandOverAsked()) {
                    Work(20);
                    const std::size_t upTo = std::min(kCount, place + 3);
                    PublishNumbered(chunks, upTo, place);
                    if (place < upTo) break;
                }
                handedOverAt = place;
            },
            [&](Chunk& chunk) {
                if (calls.size() < 2) Work(20);
                inOrder = inOrder && chunk.bytes == ChunkBytes(taken % 7 + 1, std::uint8_t(taken)) &&
                          chunk.endsRecord == (taken % 3 == 2);
                ++taken;
                return true;
            });
        stop = true;
        for (std::thread& busy : crowd) busy.join();
        EXPECT_EQ(calls.size(), 2u) << "no hand-over within " << kCount << " chunks";
        EXPECT_TRUE(calls.size() < 2 || (calls[0] != caller && calls[1] == caller));
        EXPECT_LT(handedOverAt, kCount);
        EXPECT_EQ(handedOverAt % 3, 0u) << "handed over inside a record";
        EXPECT_EQ(taken, kCount);
        EXPECT_TRUE(inOrder);
        return calls.size() == 2 && calls[0] != caller && calls[1] == caller && handedOverAt < kCount &&
               handedOverAt % 3 == 0 && taken == kCount && inOrder;
    });
}

TEST(DirectChunks, StopsUntilRestarted) {
    std::size_t taken = 0;
    DirectChunks chunks([&](Chunk&) { return ++taken % 2 != 0; });
    EXPECT_EQ(PublishNumbered(chunks, 5), 2u);
    EXPECT_EQ(chunks.Acquire(), nullptr);
    chunks.Restart();
    EXPECT_EQ(PublishNumbered(chunks, 5), 2u);
    EXPECT_EQ(taken, 4u);
}

}  // namespace
