#include "file/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace file {

FileIdentity IdentityFrom(const struct stat& info) {
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                        std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)};
}

std::optional<FileIdentity> IdentityOf(const PosixFile& file) {
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
}

PosixFile OpenForReadingWithIdentity(const std::string& path, int& error, FileIdentity& identity) {
    struct stat info {};
    PosixFile file(OpenRegularFile(path, O_RDONLY, error, info));
    identity = file.IsOpen() ? IdentityFrom(info) : FileIdentity{};
    return file;
}

}  // namespace file
