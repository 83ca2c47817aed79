#include "kinestrip/Memory.h"

#include <cstdlib>

namespace kinestrip {

std::uint8_t* AllocZeroed(std::size_t size) {
    // calloc(0) may return null, which callers would take for a failure.
    return static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

void FreeBuffer(std::uint8_t* block) { std::free(block); }

}  // namespace kinestrip
