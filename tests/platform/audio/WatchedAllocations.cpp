// The replacement of operator new lives alone here: beside code that calls
// new and delete, GCC takes its free() for a mismatched deallocation.
#include "WatchedAllocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local void (*t_check)() = nullptr;

void RunCheck() {
    if (void (*check)() = t_check) {
        t_check = nullptr;  // what the check allocates is not watched
        check();
        t_check = check;
    }
}

}  // namespace

void* operator new(std::size_t size) {
    RunCheck();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    if (memory) RunCheck();
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace platform::audio::test {

void WatchAllocations(void (*check)()) { t_check = check; }

}  // namespace platform::audio::test
