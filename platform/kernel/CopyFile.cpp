#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string>

#include "platform/kernel/CopyFileRoutes.h"
#include "platform/kernel/kernel32.h"

namespace {

// The code for an errno value of any side of the copy.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        case EISDIR: return ERROR_DIRECTORY;
        case EIO: return ERROR_WRITE_FAULT;
        case ENODATA: return ERROR_READ_FAULT;
        default: return ERROR_INVALID_PARAMETER;
    }
}

// The source's path failed: a missing folder on its way is a missing source.
DWORD SourceError(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) return ERROR_FILE_NOT_FOUND;
    return ErrorFromErrno(error);
}

// The destination's side failed: there a missing name is a missing folder
// (the destination itself is meant not to exist), never a missing source.
DWORD DestinationError(int error) {
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL Done() {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }
    // Closes now, so that a late write error is seen; returns errno or 0.
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the source's first `size` bytes to the target's current end;
// returns errno, or 0. The source is read at explicit offsets from 0, so a
// second try after a failed route copies the whole file again. The kernel
// copies within itself where it can, at the speed of the disk.
int CopyBytes(int source, int target, off_t size) {
    off_t done = 0;
    bool inKernel = true;
    while (done < size) {
        const std::size_t want = std::size_t(std::min<off_t>(size - done, off_t(1) << 30));
        ssize_t copied;
        if (inKernel) {
            off64_t from = done;
            copied = ::copy_file_range(source, &from, target, nullptr, want, 0);
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
            if (copied == 0) {
                // Some file systems say 0 for "not here"; reading tells the
                // end of the file from that.
                inKernel = false;
                continue;
            }
        } else {
            static thread_local char buffer[1 << 17];
            copied = ::pread(source, buffer, std::min(want, sizeof buffer), done);
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t put = ::write(target, buffer + written, std::size_t(copied - written));
                if (put < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                if (put == 0) return EIO;
                written += put;
            }
        }
        if (copied < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (copied == 0) return ENODATA;  // the source shrank under us
        done += copied;
    }
    return 0;
}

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
        const int fd = ::open(scratchName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

// Fills target from source and stamps it with the source's time and rights.
int Fill(int source, int target, const struct stat& info) {
    if (int error = CopyBytes(source, target, info.st_size)) return error;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
    ::fchmod(target, info.st_mode & 0777);
    return 0;
}

// Gives the unnamed file `fd` the name `destination`, never replacing a
// file; returns 0 or errno. ENOTSUP when no way of linking it is open to us.
int LinkUnnamed(int fd, const std::string& folder, const std::string& destination, bool possible) {
    if (!possible) return ENOTSUP;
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
    return ENOTSUP;
}

}  // namespace

namespace platform::kernel {

BOOL CopyFileBy(const CopyRoutes& routes, LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || *existingFileName == '\0') return Fail(ERROR_FILE_NOT_FOUND);
    if (newFileName == nullptr || *newFileName == '\0') return Fail(ERROR_PATH_NOT_FOUND);
    const std::string destination = newFileName;

    // Not blocking: a FIFO would otherwise hold the copy until a writer came.
    Descriptor source(::open(existingFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (source.Get() < 0) return Fail(SourceError(errno));
    struct stat info {};
    if (::fstat(source.Get(), &info) != 0) return Fail(SourceError(errno));
    if (S_ISDIR(info.st_mode)) return Fail(ERROR_DIRECTORY);
    if (!S_ISREG(info.st_mode)) return Fail(ERROR_BAD_FILE_TYPE);
    const int status = ::fcntl(source.Get(), F_GETFL);
    if (status < 0 || ::fcntl(source.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return Fail(SourceError(errno));

    const std::string folder = FolderOf(destination);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) return Fail(DestinationError(errno));
    if (!S_ISDIR(folderInfo.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
    struct stat existing {};
    if (failIfExists && ::lstat(destination.c_str(), &existing) == 0) return Fail(ERROR_FILE_EXISTS);
    const mode_t mode = info.st_mode & 0777;

    if (failIfExists) {
        // The copy is made under no name and linked into place only when
        // whole; the link fails if the name was taken meanwhile.
        Descriptor unnamed(routes.unnamedFiles ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                                               : (errno = EOPNOTSUPP, -1));
        if (unnamed.Get() >= 0) {
            if (int error = Fill(source.Get(), unnamed.Get(), info)) return Fail(DestinationError(error));
            const int linked = LinkUnnamed(unnamed.Get(), folder, destination, routes.namingUnnamed);
            if (linked == 0) {
                if (int error = unnamed.Close()) {
                    ::unlink(destination.c_str());
                    return Fail(DestinationError(error));
                }
                return Done();
            }
            if (linked != ENOTSUP) return Fail(DestinationError(linked));
            // No way to name it: the routes below copy again from the start.
        } else if (!NoSuchFeature(errno)) {
            return Fail(DestinationError(errno));
        }
    }

    {
        // A hidden named copy, then linked (never replacing) or renamed (replacing).
        std::string scratch;
        Descriptor named(CreateHiddenScratch(folder, destination, mode, scratch));
        if (named.Get() < 0) return Fail(DestinationError(errno));
        int error = Fill(source.Get(), named.Get(), info);
        if (error == 0) error = named.Close();
        int linkError = 0;
        if (error == 0 && !failIfExists) error = ::rename(scratch.c_str(), destination.c_str()) == 0 ? 0 : errno;
        else if (error == 0) {
            linkError = !routes.hardLinks ? EPERM : ::link(scratch.c_str(), destination.c_str()) == 0 ? 0 : errno;
            error = linkError;
        }
        ::unlink(scratch.c_str());  // after a link or a failure; gone already after a rename
        if (error == 0) return Done();
        // Only a file system without links goes on to the last route.
        if (linkError == 0 || !NoSuchFeature(linkError)) return Fail(DestinationError(error));
    }

    // A file system without links: create the name exclusively and copy into it.
    Descriptor direct(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (direct.Get() < 0) return Fail(DestinationError(errno));
    int error = Fill(source.Get(), direct.Get(), info);
    if (error == 0) error = direct.Close();
    if (error != 0) {
        ::unlink(destination.c_str());
        return Fail(DestinationError(error));
    }
    return Done();
}

}  // namespace platform::kernel

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    return platform::kernel::CopyFileBy({}, existingFileName, newFileName, failIfExists);
}
