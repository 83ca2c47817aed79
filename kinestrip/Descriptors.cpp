#include "kinestrip/Descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace kinestrip {

std::size_t PicturesKeptOpen(std::size_t count) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const rlim_t wanted = rlim_t(count) * 2;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return std::size_t(std::min<rlim_t>(rlim_t(count), limit.rlim_cur / 2));
}

void MakeRoomForDescriptors(std::size_t more) {
    // The table holds at least 64 and at least doubles when it grows: room
    // for 64 more never takes more than the one growth made here.
    constexpr std::size_t kFewDescriptors = 64;
    if (more <= kFewDescriptors) return;
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0) return;
    const int far = ::fcntl(probe, F_DUPFD_CLOEXEC, probe + int(more));
    if (far >= 0) ::close(far);
    ::close(probe);
}

}  // namespace kinestrip
