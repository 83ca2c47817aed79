// Watches every operator new of the program it is linked into.
#pragma once

#include <cstddef>

namespace bmp::test {

void ForgetAllocations();
// The largest block asked of operator new since ForgetAllocations.
std::size_t LargestAllocation();

}  // namespace bmp::test
