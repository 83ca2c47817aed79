// Pixel blocks of kinestrip frames.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kinestrip {

// A new heap block of size bytes, every byte 0; size 0 gives a valid block
// that holds no bytes. Returns null when the memory cannot be had.
std::uint8_t* AllocZeroed(std::size_t size);

// Releases a block from AllocZeroed; null is allowed and does nothing.
void FreeBuffer(std::uint8_t* block);

}  // namespace kinestrip
