/*
 * Builds file identities from stat data, taken from an open descriptor, from a path or from the
 * opening itself, all through IdentityFrom so that they compare field by field.
 */
#include "file/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace file {

namespace {

FileIdentity IdentityFrom(const struct stat& info) {
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec), std::int64_t(info.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const PosixFile& file) {
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Descriptor(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so the identity is that of the link's target.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
}

PosixFile OpenForReadingWithIdentity(const std::string& path, int& error, FileIdentity& identity) {
    struct stat info {};
    PosixFile file(OpenRegularFile(path, O_RDONLY, error, info));
    // info is used only when the open succeeded; otherwise identity is reset to zeros, so no
    // earlier value survives.
    identity = file.IsOpen() ? IdentityFrom(info) : FileIdentity{};
    return file;
}

}  // namespace file
