// Spreads a list of independent jobs over a few threads.
#pragma once

#include <cstddef>
#include <functional>

namespace kinestrip {

// How many processors this process may run on: those of its affinity mask
// (taskset, a container's cpuset), which can be fewer than the machine has.
std::size_t UsableProcessors();

// What a job costs beside starting a thread: a light one (a file's check,
// microseconds) is worth a helper only in a few dozen; a heavy one (a frame
// encoded, milliseconds) is worth one alone.
enum class Jobs { Light, Heavy };

// Calls work(i) once for every i below count, on this thread and on helper
// threads, in no set order; returns when every call has returned. Helpers are
// started only where the processors and the amount of work make them worth
// their start: for light jobs a few dozen jobs each and seven helpers at
// most, for heavy ones one a processor. Where none can be started this
// thread does all the work. If a call throws, the remaining jobs are skipped
// and the first exception is thrown here once the helpers have stopped.
void ShareWork(std::size_t count, const std::function<void(std::size_t)>& work, Jobs jobs = Jobs::Light);

}  // namespace kinestrip
