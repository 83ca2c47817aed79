#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string>

#include "platform/kernel/kernel32.h"

namespace {

DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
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

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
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

// Copies every byte from source to target; returns errno, or 0. The kernel
// copies within itself where it can, at the speed of the disk.
int CopyBytes(int source, int target, off_t size) {
    off_t done = 0;
    bool inKernel = true;
    while (done < size) {
        const std::size_t want = std::size_t(std::min<off_t>(size - done, off_t(1) << 30));
        ssize_t copied;
        if (inKernel) {
            copied = ::copy_file_range(source, nullptr, target, nullptr, want, 0);
            if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            static thread_local char buffer[1 << 17];
            copied = ::read(source, buffer, std::min(want, sizeof buffer));
            for (ssize_t written = 0; copied > 0 && written < copied;) {
                const ssize_t put = ::write(target, buffer + written, std::size_t(copied - written));
                if (put < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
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

// A hidden file beside the destination, created exclusively.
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
    scratchName.clear();
    return -1;
}

bool NoSuchFeature(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == EPERM; }

// Fills target from source and stamps it with the source's time and rights.
int Fill(int source, int target, const struct stat& info) {
    if (int error = CopyBytes(source, target, info.st_size)) return error;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
    ::fchmod(target, info.st_mode & 0777);
    return 0;
}

}  // namespace

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || *existingFileName == '\0') return Fail(ERROR_FILE_NOT_FOUND);
    if (newFileName == nullptr || *newFileName == '\0') return Fail(ERROR_PATH_NOT_FOUND);
    const std::string destination = newFileName;

    Descriptor source(::open(existingFileName, O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) return Fail(ErrorFromErrno(errno));
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) return Fail(ErrorFromErrno(errno));
    if (S_ISDIR(info.st_mode)) return Fail(ERROR_DIRECTORY);
    if (!S_ISREG(info.st_mode)) return Fail(ERROR_INVALID_PARAMETER);

    const std::string folder = FolderOf(destination);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    struct stat existing {};
    if (failIfExists && ::lstat(destination.c_str(), &existing) == 0) return Fail(ERROR_FILE_EXISTS);
    const mode_t mode = info.st_mode & 0777;

    if (failIfExists) {
        // The copy is made under no name and linked into place only when
        // whole; the link fails if the name was taken meanwhile.
        Descriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed.get() >= 0) {
            if (int error = Fill(source.get(), unnamed.get(), info)) return Fail(ErrorFromErrno(error));
            const std::string self = "/proc/self/fd/" + std::to_string(unnamed.get());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) != 0)
                return Fail(ErrorFromErrno(errno));
            if (int error = unnamed.Close()) {
                ::unlink(destination.c_str());
                return Fail(ErrorFromErrno(error));
            }
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        if (!NoSuchFeature(errno)) return Fail(ErrorFromErrno(errno));
    }

    // A hidden named copy, then linked (never replacing) or renamed (replacing).
    std::string scratch;
    Descriptor named(CreateHiddenScratch(folder, destination, mode, scratch));
    if (named.get() < 0) return Fail(ErrorFromErrno(errno));
    int error = Fill(source.get(), named.get(), info);
    if (error == 0) error = named.Close();
    if (error == 0) {
        if (!failIfExists) error = ::rename(scratch.c_str(), destination.c_str()) == 0 ? 0 : errno;
        else if (::link(scratch.c_str(), destination.c_str()) != 0) error = errno;
    }
    if (failIfExists && NoSuchFeature(error)) {
        // A file system without links: create the name exclusively and copy into it.
        ::unlink(scratch.c_str());
        Descriptor direct(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (direct.get() < 0) return Fail(ErrorFromErrno(errno));
        error = Fill(source.get(), direct.get(), info);
        if (error == 0) error = direct.Close();
        if (error != 0) ::unlink(destination.c_str());
        if (error != 0) return Fail(ErrorFromErrno(error));
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    ::unlink(scratch.c_str());  // after a link or a failure; gone already after a rename
    if (error != 0) return Fail(ErrorFromErrno(error));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
