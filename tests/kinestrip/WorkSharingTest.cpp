#include "kinestrip/WorkSharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using kinestrip::ShareWork;

namespace {

TEST(ShareWork, CallsEveryJobExactlyOnce) {
    for (std::size_t count : {0u, 1u, 31u, 1000u}) {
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
                           }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100'000u);
}

}  // namespace
