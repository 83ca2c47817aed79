#include "editor/StripFrameFinder.h"

#include <sys/stat.h>

#include "kinestrip/KinestripReader.h"

using kinestrip::RecordStartsOf;

std::optional<std::uint64_t> StripFrameFinder::StartOf(const std::string& path, std::uint64_t index) {
    struct stat now{};
    if (::stat(path.c_str(), &now) != 0) {
        m_strips.erase(path);
        return std::nullopt;
    }
    Walked& walked = m_strips[path];
    const bool same = walked.device == now.st_dev && walked.inode == now.st_ino && walked.size == now.st_size &&
                      walked.changed.tv_sec == now.st_mtim.tv_sec && walked.changed.tv_nsec == now.st_mtim.tv_nsec;
    if (!same) {
        // Noted before the walk: should the file change during it, the next
        // showing finds it changed and walks again.
        walked = Walked{now.st_dev, now.st_ino, now.st_size, now.st_mtim, RecordStartsOf(path)};
    }
    if (index >= walked.starts.size()) return std::nullopt;
    return walked.starts[index];
}
