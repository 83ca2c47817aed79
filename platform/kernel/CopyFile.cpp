#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "platform/kernel/CopyFileRoutes.h"
#include "platform/kernel/kernel32.h"

using file::ExistingFile;
using file::FileSystemFeatures;
using file::kNotARegularFile;
using file::OpenRegularFile;
using file::PosixFile;
using file::WriteAll;
using file::WriteNewFile;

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

// Copies the source's first `size` bytes to the target's current end;
// returns errno, or 0. The source is read at explicit offsets from 0, so a
// second try after a failed route copies the whole file again. The kernel
// copies within itself where it can, at the speed of the disk.
int CopyBytes(int source, int target, off_t size) {
    off_t done = 0;
    bool inKernel = true;
    // Taken only when the kernel cannot copy: a buffer kept per thread would
    // be zeroed at the start of every thread of every program linked with this.
    std::vector<std::uint8_t> buffer;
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
            if (buffer.empty()) {
                try {
                    buffer.resize(std::size_t{1} << 17);
                } catch (const std::bad_alloc&) {
                    return ENOMEM;
                }
            }
            copied = ::pread(source, buffer.data(), std::min(want, buffer.size()), done);
            if (copied > 0) {
                if (int error = WriteAll(target, std::span(buffer.data(), std::size_t(copied)))) return error;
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

// Fills target from source and stamps it with the source's time and rights.
int Fill(int source, int target, const struct stat& info) {
    if (int error = CopyBytes(source, target, info.st_size)) return error;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
    ::fchmod(target, info.st_mode & 0777);
    return 0;
}

}  // namespace

namespace platform::kernel {

BOOL CopyFileBy(const FileSystemFeatures& features, LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || *existingFileName == '\0') return Fail(ERROR_FILE_NOT_FOUND);
    if (newFileName == nullptr || *newFileName == '\0') return Fail(ERROR_PATH_NOT_FOUND);

    int error = 0;
    const PosixFile source(OpenRegularFile(existingFileName, O_RDONLY, error));
    if (!source.IsOpen()) {
        if (error == EISDIR) return Fail(ERROR_DIRECTORY);
        if (error == kNotARegularFile) return Fail(ERROR_BAD_FILE_TYPE);
        return Fail(SourceError(error));
    }
    struct stat info {};
    if (::fstat(source.Descriptor(), &info) != 0) return Fail(SourceError(errno));

    const int written = WriteNewFile(
        newFileName, info.st_mode & 0777, failIfExists ? ExistingFile::Keep : ExistingFile::Replace,
        [&](int target) { return Fill(source.Descriptor(), target, info); }, features);
    return written == 0 ? Done() : Fail(DestinationError(written));
}

}  // namespace platform::kernel

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    return platform::kernel::CopyFileBy({}, existingFileName, newFileName, failIfExists);
}
