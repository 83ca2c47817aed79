#include "file/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "file/PosixFile.h"

namespace {

// A route's answer when the file system lacks what it needs: the next one is tried.
constexpr int kTryNextRoute = -1;

// A hidden file beside the destination, created exclusively; -1 with errno.
int CreateHiddenScratch(const std::string& folder, const std::string& destination, mode_t mode,
                        std::string& scratchName) {
    const auto slash = destination.find_last_of('/');
    const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        scratchName = folder + "/." + base + suffix + ".part";
        const int fd = ::open(scratchName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    scratchName.clear();
    errno = error;
    return -1;
}

// The errors of a file system that lacks unnamed files or links.
bool NoSuchFeature(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EPERM; }

// Gives the unnamed file `fd` the name `destination`, never replacing a
// file; returns 0 or errno, or kTryNextRoute when no way of linking it is open to us.
int LinkUnnamed(int fd, const std::string& folder, const std::string& destination, bool possible) {
    if (!possible) return kTryNextRoute;
    // Straight from the descriptor: needs the right to search any folder.
    if (::linkat(fd, "", AT_FDCWD, destination.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Through /proc, open to anyone where /proc is mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error != ENOENT) return error;
    // ENOENT: the folder went away, or there is no /proc to link through.
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) return ENOENT;
    return kTryNextRoute;
}

// The file is made under no name and linked into place only when whole; the
// link fails if the name was taken meanwhile.
int WriteUnnamed(const std::string& folder, const std::string& path, mode_t mode, const FillNewFile& fill,
                 const FileSystemFeatures& features) {
    PosixFile unnamed(features.unnamedFiles ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                                            : (errno = EOPNOTSUPP, -1));
    if (!unnamed.IsOpen()) return NoSuchFeature(errno) ? kTryNextRoute : errno;
    if (int error = fill(unnamed.Descriptor())) return error;
    const int linked = LinkUnnamed(unnamed.Descriptor(), folder, path, features.namingUnnamed);
    if (linked != 0) return linked;
    if (int error = unnamed.Close()) {
        ::unlink(path.c_str());
        return error;
    }
    return 0;
}

// A hidden named file, then linked (never replacing) or renamed (replacing).
// kTryNextRoute: the file system has no links, only the last route is left.
int WriteHiddenThenName(const std::string& folder, const std::string& path, mode_t mode, ExistingFile existing,
                        const FillNewFile& fill, const FileSystemFeatures& features) {
    std::string scratch;
    PosixFile named(CreateHiddenScratch(folder, path, mode, scratch));
    if (!named.IsOpen()) return errno;
    int error = fill(named.Descriptor());
    if (error == 0) error = named.Close();
    int linkError = 0;
    if (error == 0 && existing == ExistingFile::Replace) {
        error = ::rename(scratch.c_str(), path.c_str()) == 0 ? 0 : errno;
    } else if (error == 0) {
        linkError = !features.hardLinks ? EPERM : ::link(scratch.c_str(), path.c_str()) == 0 ? 0 : errno;
        error = linkError;
    }
    ::unlink(scratch.c_str());  // after a link or a failure; gone already after a rename
    if (linkError != 0 && NoSuchFeature(linkError)) return kTryNextRoute;
    return error;
}

// A file system without links: the name is created exclusively and written
// into, and removed again after a failure.
int WriteByName(const std::string& path, mode_t mode, const FillNewFile& fill) {
    PosixFile direct(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!direct.IsOpen()) return errno;
    int error = fill(direct.Descriptor());
    if (error == 0) error = direct.Close();
    if (error != 0) ::unlink(path.c_str());
    return error;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int WriteNewFile(const std::string& path, mode_t mode, ExistingFile existing, const FillNewFile& fill,
                 const FileSystemFeatures& features) {
    if (path.empty()) return ENOENT;
    const std::string folder = FolderOf(path);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) return errno;
    if (!S_ISDIR(folderInfo.st_mode)) return ENOTDIR;
    struct stat taken {};
    if (existing == ExistingFile::Keep && ::lstat(path.c_str(), &taken) == 0) return EEXIST;

    if (existing == ExistingFile::Keep) {
        const int unnamed = WriteUnnamed(folder, path, mode, fill, features);
        if (unnamed != kTryNextRoute) return unnamed;
    }
    const int hidden = WriteHiddenThenName(folder, path, mode, existing, fill, features);
    if (hidden != kTryNextRoute) return hidden;
    return WriteByName(path, mode, fill);
}
