#include "kinestrip/WorkSharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using kinestrip::ShareWork;

namespace {

TEST(ShareWork, CallsEveryJobExactlyOnce) {
    for (std::size_t count : {0u, 1u, 31u, 1000u}) {
        // The extra counter catches a job run past the end. All counters start at zero.
        auto calls = std::make_unique<std::atomic<int>[]>(count + 1);
        ShareWork(count, [&](std::size_t i) { ++calls[i]; });
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i], 1) << "job " << i << " of " << count;
        EXPECT_EQ(calls[count], 0) << "a job past the count ran";
    }
}

TEST(ShareWork, FirstExceptionReachesTheCallerAndLaterJobsAreSkipped) {
    std::atomic<std::size_t> ran{0};
    EXPECT_THROW(ShareWork(100'000,
                           [&](std::size_t i) {
                               ++ran;
                               if (i == 10) throw std::runtime_error("job failed");
                               // Jobs that take a little time: a thrower held off
                               // the processor for a while under load still stops
                               // the rest long before they are all done.
                               std::this_thread::sleep_for(std::chrono::microseconds(50));
                           }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100'000u);
}

// Heavy jobs get a thread each: as many jobs as processors (up to eight)
// all run at once, each waiting for the others to start. Light jobs that few
// stay on the calling thread, so the same wait would never end.
TEST(ShareWork, HeavyJobsRunAtOnceOnAThreadEach) {
    const std::size_t count = std::min<std::size_t>(kinestrip::UsableProcessors(), 8);
    if (count < 2) GTEST_SKIP() << "one processor: nothing runs beside the caller";
    std::atomic<std::size_t> started{0};
    std::atomic<bool> allAtOnce{true};
    ShareWork(
        count,
        [&](std::size_t) {
            ++started;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (started < count && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            if (started < count) allAtOnce = false;
        },
        kinestrip::Jobs::Heavy);
    EXPECT_TRUE(allAtOnce);
}

}  // namespace
