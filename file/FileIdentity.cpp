#include "file/FileIdentity.h"

#include <sys/stat.h>

namespace file {

std::optional<FileIdentity> IdentityOf(const PosixFile& file) {
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &info) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                        std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)};
}

}  // namespace file
