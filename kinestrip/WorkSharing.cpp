/*
 * Spreads numbered jobs over the calling thread and a few helpers. Each thread draws its next job
 * from one shared counter, so a slow job holds up only the thread running it. The first exception
 * is stored under a mutex, stops further draws and is rethrown after the joins.
 */
#include "kinestrip/WorkSharing.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kinestrip {

namespace {

constexpr std::size_t kMostHelpers = 7;
constexpr std::size_t kJobsPerHelper = 32;

}  // namespace

std::size_t UsableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::size_t(CPU_COUNT(&allowed));
    return std::thread::hardware_concurrency();
}

void ShareWork(std::size_t count, const std::function<void(std::size_t)>& work, Jobs jobs) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto takeJobs = [&] {
        // The flag is tested before a number is drawn; a job already running elsewhere still
        // finishes.
        for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };

    const std::size_t processors = UsableProcessors();
    const std::size_t others = processors > 1 ? processors - 1 : 0;
    // With 8 processors, 100 light jobs get min(7, 7, 3) = 3 helpers and 31 get none; 3 heavy jobs
    // get 2, this thread being the third.
    const std::size_t wanted = jobs == Jobs::Heavy ? std::min(others, count > 0 ? count - 1 : 0)
                                                   : std::min({kMostHelpers, others, count / kJobsPerHelper});
    std::vector<std::thread> helpers;
    helpers.reserve(wanted);
    for (std::size_t h = 0; h < wanted; ++h) {
        try {
            helpers.emplace_back(takeJobs);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, do the rest
        }
    }
    takeJobs();
    // Helpers use this function's locals, so all must end before it returns or throws.
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kinestrip
