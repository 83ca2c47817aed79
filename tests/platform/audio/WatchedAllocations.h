// Runs a check inside every allocation and every freeing that one thread
// makes, for tests of what must not happen while memory is being had.
#pragma once

namespace platform::audio::test {

// From now on, each operator new and operator delete of the calling thread
// runs check first (not again for what check itself allocates); nullptr stops.
void WatchAllocations(void (*check)());

}  // namespace platform::audio::test
