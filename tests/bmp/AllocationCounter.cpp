// The replacement of operator new lives alone here: beside code that calls
// new and delete, GCC takes its free() for a mismatched deallocation.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_largestAllocation{0};
std::atomic<std::size_t> g_refusedAbove{0};
}

void* operator new(std::size_t size) {
    std::size_t largest = g_largestAllocation.load();
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {}
    const std::size_t limit = g_refusedAbove.load();
    if (limit != 0 && size > limit) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace bmp::test {

void ForgetAllocations() { g_largestAllocation = 0; }
std::size_t LargestAllocation() { return g_largestAllocation; }
void RefuseAllocationsAbove(std::size_t bytes) { g_refusedAbove = bytes; }

}  // namespace bmp::test
