#include "kinestrip/Descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace kinestrip {

std::size_t PicturesKeptOpen(std::size_t count) {
    constexpr rlim_t kMostKeptOpen = 4096;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return std::size_t(std::min<rlim_t>({rlim_t(count), limit.rlim_cur / 2, kMostKeptOpen}));
}

void MakeRoomForDescriptors(std::size_t more) {
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0) return;
    const int far = ::fcntl(probe, F_DUPFD_CLOEXEC, probe + int(more));
    if (far >= 0) ::close(far);
    ::close(probe);
}

}  // namespace kinestrip
