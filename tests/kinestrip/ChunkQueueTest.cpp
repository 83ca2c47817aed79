#include "kinestrip/ChunkQueue.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "kinestrip/WorkSharing.h"
#include "support/Limits.h"

namespace {

// Publishes count chunks, each holding its own number, until the taker stops.
// Returns how many were published.
std::size_t PublishNumbered(ChunkQueue& chunks, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        Chunk* chunk = chunks.Acquire();
        if (!chunk) return n;
        EXPECT_TRUE(chunk->bytes.empty() && !chunk->endsRecord && !chunk->refusal) << "a chunk came back unemptied";
        chunk->bytes.assign(n % 7 + 1, std::uint8_t(n));
        chunk->endsRecord = n % 3 == 2;
        chunks.Publish();
    }
    return count;
}

TEST(ProduceAndTake, EveryChunkArrivesOnceAndInOrder) {
    constexpr std::size_t kCount = 5000;
    std::size_t next = 0;
    std::size_t published = 0;
    ProduceAndTake([&](ChunkQueue& chunks) { published = PublishNumbered(chunks, kCount); },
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
