#include "file/NewFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "file/PosixFile.h"

namespace file {

namespace {

// A route's answer when the file system lacks what it needs: the next one is tried.
constexpr int kTryNextRoute = -1;

}  // namespace

int CreateHiddenScratch(int folder, const std::string& name, mode_t mode, std::string& scratchName) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", unsigned(random()));
        scratchName = "." + name + suffix + ".part";
        const int fd =
            ::openat(folder, scratchName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    scratchName.clear();
    errno = error;
    return -1;
}

namespace {

// The errors of a file system that lacks unnamed files or links.
bool NoSuchFeature(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EPERM; }

// Gives the unnamed file `fd` the name `name` in `folder`, never replacing a
// file; returns 0 or errno, or kTryNextRoute when no way of linking it is open to us.
int LinkUnnamed(int fd, int folder, const std::string& name, bool possible) {
    if (!possible) return kTryNextRoute;
    // Straight from the descriptor: needs the right to search any folder.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Through /proc, open to anyone where /proc is mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error != ENOENT) return error;
    // ENOENT: the folder was removed, or there is no /proc to link through.
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0 || folderInfo.st_nlink == 0) return ENOENT;
    return kTryNextRoute;
}

// The file is made under no name and linked into place only when whole; the
// link fails if the name is taken.
int WriteUnnamed(int folder, const std::string& name, mode_t mode, const FillNewFile& fill,
                 const FileSystemFeatures& features) {
    PosixFile unnamed(features.unnamedFiles ? ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                                            : (errno = EOPNOTSUPP, -1));
    if (!unnamed.IsOpen()) return NoSuchFeature(errno) ? kTryNextRoute : errno;
    if (int error = fill(unnamed.Descriptor())) return error;
    const int linked = LinkUnnamed(unnamed.Descriptor(), folder, name, features.namingUnnamed);
    if (linked != 0) return linked;
    if (int error = unnamed.Close()) {
        ::unlinkat(folder, name.c_str(), 0);
        return error;
    }
    return 0;
}

// A hidden named file, then linked (never replacing) or renamed (replacing).
// kTryNextRoute: the file system has no links, only the last route is left.
int WriteHiddenThenName(int folder, const std::string& name, mode_t mode, ExistingFile existing,
                        const FillNewFile& fill, const FileSystemFeatures& features) {
    std::string scratch;
    PosixFile named(CreateHiddenScratch(folder, name, mode, scratch));
    if (!named.IsOpen()) return errno;
    int error = fill(named.Descriptor());
    if (error == 0) error = named.Close();
    int linkError = 0;
    if (error == 0 && existing == ExistingFile::Replace) {
        error = ::renameat(folder, scratch.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
    } else if (error == 0) {
        linkError = !features.hardLinks                                               ? EPERM
                    : ::linkat(folder, scratch.c_str(), folder, name.c_str(), 0) == 0 ? 0
                                                                                      : errno;
        error = linkError;
    }
    ::unlinkat(folder, scratch.c_str(), 0);  // after a link or a failure; gone already after a rename
    if (linkError != 0 && NoSuchFeature(linkError)) return kTryNextRoute;
    return error;
}

// A file system without links: the name is created exclusively and written
// into, and removed again after a failure.
int WriteByName(int folder, const std::string& name, mode_t mode, const FillNewFile& fill) {
    PosixFile direct(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!direct.IsOpen()) return errno;
    int error = fill(direct.Descriptor());
    if (error == 0) error = direct.Close();
    if (error != 0) ::unlinkat(folder, name.c_str(), 0);
    return error;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

PosixFile OpenFolderForNewFiles(const std::string& folder, int& error) {
    // O_PATH: creating files needs the right to write and search the folder, not to read it.
    PosixFile opened(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    error = opened.IsOpen() ? 0 : errno;
    return opened;
}

int WriteNewFileIn(const PosixFile& folder, const std::string& name, mode_t mode, ExistingFile existing,
                   const FillNewFile& fill, const FileSystemFeatures& features) {
    if (existing == ExistingFile::Keep) {
        const int unnamed = WriteUnnamed(folder.Descriptor(), name, mode, fill, features);
        if (unnamed != kTryNextRoute) return unnamed;
    }
    const int hidden = WriteHiddenThenName(folder.Descriptor(), name, mode, existing, fill, features);
    if (hidden != kTryNextRoute) return hidden;
    return WriteByName(folder.Descriptor(), name, mode, fill);
}

int WriteNewFile(const std::string& path, mode_t mode, ExistingFile existing, const FillNewFile& fill,
                 const FileSystemFeatures& features) {
    if (path.empty()) return ENOENT;
    int error = 0;
    const PosixFile folder = OpenFolderForNewFiles(FolderOf(path), error);
    if (!folder.IsOpen()) return error;
    const std::string name = path.substr(path.find_last_of('/') + 1);  // npos + 1 is 0
    // A path ending in a slash names the folder itself.
    if (name.empty()) return existing == ExistingFile::Keep ? EEXIST : EISDIR;
    struct stat taken {};
    if (existing == ExistingFile::Keep &&
        ::fstatat(folder.Descriptor(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return WriteNewFileIn(folder, name, mode, existing, fill, features);
}

}  // namespace file
