// Watches every operator new of the program it is linked into.
#pragma once

#include <cstddef>

namespace bmp::test {

void ForgetAllocations();
// The largest block asked of operator new since ForgetAllocations.
std::size_t LargestAllocation();
// From now on operator new throws std::bad_alloc for any block larger than
// `bytes`, as it does when memory runs out; 0 lifts the limit.
void RefuseAllocationsAbove(std::size_t bytes);

}  // namespace bmp::test
