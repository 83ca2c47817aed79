#include "file/PosixFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

namespace file {

// The old descriptor is closed first, or it would leak; its close result is dropped, so call
// Close() beforehand where a late write error matters. Without the self check, moving an object
// onto itself would close its own file.
PosixFile& PosixFile::operator=(PosixFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

namespace {

// OpenRegularFile, with what fstat said of the file opened in info.
int OpenRegular(const std::string& path, int flags, int& error, mode_t mode, struct stat& info) {
    // O_NONBLOCK makes the open itself return at once for a FIFO; it is taken
    // off again below, and means nothing to a regular file anyway.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : kNotARegularFile;
        ::close(fd);
        return -1;
    }
    // F_SETFL takes the status flags (O_APPEND here) and ignores the others.
    // Reading a regular file never waits either way: a file opened only to
    // be read keeps O_NONBLOCK, one system call fewer for each of a make's
    // many bitmaps.
    if ((flags & O_ACCMODE) != O_RDONLY && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, int& error, mode_t mode, std::int64_t* size) {
    struct stat info {};
    const int fd = OpenRegular(path, flags, error, mode, info);
    if (fd >= 0 && size) *size = info.st_size;
    return fd;
}

int OpenRegularFile(const std::string& path, int flags, int& error, struct stat& info) {
    return OpenRegular(path, flags, error, 0, info);
}

PosixFile PosixFile::OpenForReading(const std::string& path, int& error) {
    return PosixFile(OpenRegularFile(path, O_RDONLY, error));
}

PosixFile PosixFile::OpenForReading(const std::string& path, int& error, std::int64_t& size) {
    size = -1;
    return PosixFile(OpenRegularFile(path, O_RDONLY, error, 0, &size));
}

int PosixFile::Close() {
    if (m_fd < 0) return 0;
    // m_fd becomes -1 before the close, whatever its result, so a later Close() or the destructor
    // cannot close the same number again after the system has given it to another file.
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

int PosixFile::Release() { return std::exchange(m_fd, -1); }

std::int64_t PosixFile::Size(int& error) const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        error = errno;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        // Unlike OpenRegularFile, this reports a FIFO, socket or device as EINVAL, a real errno
        // value.
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return info.st_size;
}

namespace {

// Calls read(buffer, count, done) until the buffer is full or the file ends.
template <typename ReadSome>
std::int64_t ReadFully(std::span<std::uint8_t> buffer, int& error, ReadSome readSome) {
    std::size_t total = 0;
    while (total < buffer.size()) {
        // Each round asks only for what is still missing: with a 10-byte buffer and 4 bytes read,
        // the next call gets buffer + 4 and a count of 6.
        const ssize_t got = readSome(buffer.data() + total, buffer.size() - total, total);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return -1;
        }
        if (got == 0) break;
        total += std::size_t(got);
    }
    return std::int64_t(total);
}

}  // namespace

std::int64_t PosixFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) const {
    return ReadFully(buffer, error, [&](std::uint8_t* to, std::size_t count, std::size_t done) {
        return ::pread(m_fd, to, count, off_t(offset + done));
    });
}

std::int64_t PosixFile::Read(std::span<std::uint8_t> buffer, int& error) const {
    return ReadFully(buffer, error,
                     [&](std::uint8_t* to, std::size_t count, std::size_t) { return ::read(m_fd, to, count); });
}

int PosixFile::WriteAll(std::span<const std::uint8_t> data) const { return file::WriteAll(m_fd, data); }

namespace {

// Writes all of data through put(bytes, count, done), which writes at most
// count bytes after the `done` already written.
template <typename Put>
int WriteEvery(std::span<const std::uint8_t> data, Put put) {
    std::size_t total = 0;
    while (total < data.size()) {
        const ssize_t wrote = put(data.data() + total, data.size() - total, total);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (wrote == 0) return EIO;  // a file that takes nothing would loop forever
        total += std::size_t(wrote);
    }
    return 0;
}

}  // namespace

int WriteAll(int descriptor, std::span<const std::uint8_t> data) {
    return WriteEvery(data, [&](const std::uint8_t* bytes, std::size_t count, std::size_t) {
        return ::write(descriptor, bytes, count);
    });
}

int WriteAllAt(int descriptor, std::uint64_t offset, std::span<const std::uint8_t> data) {
    return WriteEvery(data, [&](const std::uint8_t* bytes, std::size_t count, std::size_t done) {
        return ::pwrite(descriptor, bytes, count, off_t(offset + done));
    });
}

std::string ErrorText(int error) {
    // Must come before strerror, which has no text for a value that is not an errno.
    if (error == kNotARegularFile) return "not a regular file";
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace file
