// How many descriptors a make may keep open, and room made for them at once.
#pragma once

#include <cstddef>

namespace kinestrip {

// How many of a make's `count` plain bitmaps stay open from their check to
// their writing: opening each again costs about as much as converting a
// small frame. The process's soft limit of open files is raised first, as far
// as the hard limit lets it, to twice the count: half the descriptors it may
// have are left to everything else.
std::size_t PicturesKeptOpen(std::size_t count);

// Grows the descriptor table at once to hold `more` descriptors beside those
// open now. The table grows by doubling, and where the process has threads
// (the checks run on several) each growth waits for the system to see that
// no thread still reads the old table, a few milliseconds: one growth now,
// while there may be no other thread, instead of several later. A few more
// need no room made: they take at most one growth either way.
void MakeRoomForDescriptors(std::size_t more);

}  // namespace kinestrip
